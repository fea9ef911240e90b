/* A data module for the tests: the word is a counter from 0 to 3 that "inc"
 * raises and "dec" lowers; "tick" has neither guard nor action, and the net's
 * "back" is not listed. Observables: the counter, and whether it is high. */
#include "module_text.h"

static const char* names[] = {"inc", "dec", "tick"};
static const char* observables[] = {"x", "high"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 3;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) { return a != b && (a == 2 || b == 2); }

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "x=%llu", w);
  return copy_state_text(size, buffer, text, n);
}

const char** obs_names(int* n) {
  *n = 2;
  return observables;
}

int* obs_values(unsigned long long w) {
  static int values[2];
  values[0] = (int)w;
  values[1] = w >= 2;
  return values;
}

int pre_0(unsigned long long w) { return w < 3; }
unsigned long long act_0(unsigned long long w) { return w + 1; }
int pre_1(unsigned long long w) { return w > 0 ? 7 : 0; }
unsigned long long act_1(unsigned long long w) { return w - 1; }
