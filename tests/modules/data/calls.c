/* A data module whose action counts its own calls: the word after a firing
 * of "tick" is the number of times the action has run, so a run that calls
 * it more than once per firing shows other words. The guard refuses "tick"
 * from the word 3 on. */
#include "module_text.h"

static const char* names[] = {"tick"};
static unsigned long long calls;

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 1;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) { return a != b; }

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "calls=%llu", w);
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

int pre_0(unsigned long long w) { return w < 3; }
unsigned long long act_0(unsigned long long w) {
  (void)w;
  return ++calls;
}
