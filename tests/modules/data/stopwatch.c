/* A data module for the stopwatch classes: the word counts the firings of
 * "go" in its units (its guard refuses a third) and the one firing of "job"
 * in its tens. "back" and "job" are not independent, so firing "back"
 * restarts the clock of "job". */
#include "module_text.h"

static const char* names[] = {"go", "back", "job"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 3;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) { return !((a == 1 && b == 2) || (a == 2 && b == 1)); }

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "go=%llu job=%llu", w % 10, w / 10);
  return copy_state_text(size, buffer, text, n);
}

static const char* observables[] = {"go"};

const char** obs_names(int* n) {
  *n = 1;
  return observables;
}

int* obs_values(unsigned long long w) {
  static int values[1];
  values[0] = (int)(w % 10);
  return values;
}

int pre_0(unsigned long long w) { return w % 10 < 2; }
unsigned long long act_0(unsigned long long w) { return w + 1; }
int pre_2(unsigned long long w) { return w < 10; }
unsigned long long act_2(unsigned long long w) { return w + 10; }
