/* A data module for the covering steps: the word x goes from 0 to 4. "add"
 * raises it while it is below 3 (its guard then refuses it), "flip" doubles
 * it modulo 5, "back" has neither guard nor action. The module calls every
 * pair independent, so "add" and "flip" fire in one step, the actions in
 * ascending transition order. Observables: x, and its distance to 2 (negative
 * below 2). */
#include "module_text.h"

static const char* names[] = {"add", "flip", "back"};
static const char* observables[] = {"x", "dist"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 3;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) { return a != b; }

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
  values[1] = (int)w - 2;
  return values;
}

int pre_0(unsigned long long w) { return w < 3; }
unsigned long long act_0(unsigned long long w) { return w + 1; }
unsigned long long act_1(unsigned long long w) { return 2 * w % 5; }
