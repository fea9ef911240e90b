/* A polyhedra library whose rules refuse every firing and hand back their
 * source polyhedron, as a library may: a result the success flag refuses is
 * the library's, never the caller's to release. Every handle is checked when
 * it is released: releasing one twice, or one never made, ends the process
 * with "double free" on the standard error. */
#include <stdio.h>
#include <stdlib.h>

#include "polka.h"

struct polka_poly {
  int live;
  int id;
};

/* Handles come from a pool and stay there once released, so that a second
 * release is seen and nothing is left to leak. */
static struct polka_poly pool[4096];
static int made;

static POLKA_poly make(void) {
  if (made == (int)(sizeof pool / sizeof pool[0])) abort();
  POLKA_poly p = &pool[made];
  p->live = 1;
  p->id = made++;
  return p;
}

int POLKA_net_init(int32_t flag, const int32_t* lower, const int32_t* upper, int32_t grid_numerator,
                   int32_t grid_denominator) {
  (void)flag;
  (void)lower;
  (void)upper;
  (void)grid_numerator;
  (void)grid_denominator;
  return 0;
}

int POLKA_send_tr(const char* name) {
  (void)name;
  return 0;
}

POLKA_poly POLKA_winitial(const int32_t* enabled) {
  (void)enabled;
  return make();
}

POLKA_poly POLKA_sinitial(const int32_t* enabled) {
  (void)enabled;
  return make();
}

POLKA_poly POLKA_wrule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f, const int32_t* r,
                       const int32_t* n, int32_t* ok) {
  (void)k;
  (void)e;
  (void)f;
  (void)r;
  (void)n;
  *ok = 0;
  return p;
}

POLKA_poly POLKA_srule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f, const int32_t* r,
                       const int32_t* n, int32_t* ok, const int32_t* h) {
  (void)h;
  return POLKA_wrule(p, k, e, f, r, n, ok);
}

int32_t POLKA_poly_compare(POLKA_poly a, POLKA_poly b) { return a->id < b->id ? -1 : a->id > b->id; }

int32_t POLKA_poly_incl(POLKA_poly a, POLKA_poly b) { return a == b; }

void POLKA_poly_free(POLKA_poly p) {
  if (p == NULL || !p->live) {
    fprintf(stderr, "double free\n");
    fflush(stderr);
    abort();
  }
  p->live = 0;
}

int32_t POLKA_print_ineqs(char* buffer, int32_t length, const char* prefix, POLKA_poly p,
                          const int32_t* enabled) {
  (void)enabled;
  const int n = snprintf(buffer, (size_t)(length > 0 ? length : 0), "%spolyhedron %d\n", prefix, p->id);
  return n < length ? n : -1;
}
