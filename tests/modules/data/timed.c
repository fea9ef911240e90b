/* A data module for the class constructions: the word counts the firings of
 * "go" up to 2 (its guard then refuses it). "go" and "wait" are not
 * independent, so firing "go" restarts "wait"; "wait" is dynamic: it becomes
 * enabled with the firing time 4 minus the count, and its persistent bounds
 * stay as they are. "idle" is neither guarded nor dynamic. */
#include "module_text.h"

static const char* names[] = {"go", "wait", "idle"};
static int dynamic[] = {1};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 3;
  return names;
}

int* dyntransitions(int* n) {
  *n = 1;
  return dynamic;
}

int independant(int a, int b) { return !((a == 0 && b == 1) || (a == 1 && b == 0)); }

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "n=%llu", w);
  return copy_state_text(size, buffer, text, n);
}

static const char* observables[] = {"n"};

const char** obs_names(int* n) {
  *n = 1;
  return observables;
}

int* obs_values(unsigned long long w) {
  static int values[1];
  values[0] = (int)w;
  return values;
}

int pre_0(unsigned long long w) { return w < 2; }
unsigned long long act_0(unsigned long long w) { return w + 1; }
int dyn_nwbl_1(unsigned long long w) { return 4 - (int)w; }
int dyn_prst_1(unsigned long long w, int bound, int key) {
  (void)w;
  (void)key;
  return bound;
}
