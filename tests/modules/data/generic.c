/* A data module for generated nets whose transitions are named t0 .. t7: the
 * word is a counter modulo 4. Odd transitions are refused when the counter
 * plus their number is a multiple of 4; even transitions add their number
 * plus 1 to it. Two even transitions are dependent (firing one restarts the
 * other), every other pair is independent. No dynamic times, no observables:
 * every class construction keeps the same data states. */
#include "module_text.h"

static const char* names[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 8;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) { return a % 2 != 0 || b % 2 != 0; }

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "c=%llu", w);
  return copy_state_text(size, buffer, text, n);
}

const char** obs_names(int* n) {
  *n = 0;
  return 0;
}

int* obs_values(unsigned long long w) {
  (void)w;
  return 0;
}

#define ODD(k) \
  int pre_##k(unsigned long long w) { return (w + k) % 4 != 0; }
#define EVEN(k) \
  unsigned long long act_##k(unsigned long long w) { return (w + k + 1) % 4; }
EVEN(0)
ODD(1)
EVEN(2)
ODD(3)
EVEN(4)
ODD(5)
EVEN(6)
ODD(7)
