/* The C interface of vesk's polyhedra libraries (libpolkai.so, libpolkal.so,
 * libpolkag.so: canonical coefficients of 32 bits, of 64 bits, and exact).
 *
 * A polyhedron is an opaque handle owned by the library. Its variables
 * belong, in order, to the transitions of a list [n, t1, ..., tn]. Lists and
 * bound codes are arrays of 32-bit integers with their count first; a bound
 * code is v + 1 for a closed bound v, -(v + 1) for an open one, and 0 for an
 * absent upper bound.
 *
 * No entry lets an exception out. A failure inside the library (an exception
 * of the polyhedra code, exhausted memory, a coefficient out of the build's
 * range) is handed to the hook `vesk_polka_failure` when the program that
 * loaded the library exports it; the hook does not return. Without the hook
 * the message goes to the standard error and the process exits with status 1.
 */
#ifndef VESK_POLKA_H
#define VESK_POLKA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POLKA_API __attribute__((visibility("default")))

typedef struct polka_poly* POLKA_poly;

/* Called once, first: flag non-zero when strict constraints may occur. The
 * grid n/d: n > 0 asks for approximated polyhedra. */
POLKA_API int POLKA_net_init(int32_t flag, const int32_t* lower, const int32_t* upper, int32_t grid_numerator,
                             int32_t grid_denominator);
/* Once per transition in index order: its name, used in printed text. */
POLKA_API int POLKA_send_tr(const char* name);

/* The initial class of the firing-time (w) and clock-space (s) rules. */
POLKA_API POLKA_poly POLKA_winitial(const int32_t* enabled);
POLKA_API POLKA_poly POLKA_sinitial(const int32_t* enabled);

/* The successor of p by the transition at position k of e: f the others of e
 * suspended, r the transitions leaving the class (the fired one included), n
 * the newly enabled ones, h (srule) the active transitions with priority over
 * the fired one. *ok is set to 0 and NULL returned when it cannot fire. */
POLKA_API POLKA_poly POLKA_wrule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f,
                                 const int32_t* r, const int32_t* n, int32_t* ok);
POLKA_API POLKA_poly POLKA_srule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f,
                                 const int32_t* r, const int32_t* n, int32_t* ok, const int32_t* h);

/* A total order: 0 exactly when the two polyhedra are equal. */
POLKA_API int32_t POLKA_poly_compare(POLKA_poly a, POLKA_poly b);
/* Non-zero exactly when a is included in b. */
POLKA_API int32_t POLKA_poly_incl(POLKA_poly a, POLKA_poly b);
POLKA_API void POLKA_poly_free(POLKA_poly p);

/* Writes the inequalities of p, one per line after the prefix, into buffer;
 * returns the bytes written, or -1 when they do not fit in length bytes. */
POLKA_API int32_t POLKA_print_ineqs(char* buffer, int32_t length, const char* prefix, POLKA_poly p,
                                    const int32_t* enabled);

/* Exported by the loading program. */
void vesk_polka_failure(const char* message);

#ifdef __cplusplus
}
#endif

#endif
