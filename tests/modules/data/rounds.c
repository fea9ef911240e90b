/* A data module for the class refinement: the word counts the rounds that
 * "a" has started and "r" has not yet closed, up to 2 ("a" is refused at 2,
 * "r" at 0). Every pair of transitions is independent, so the module makes
 * the same net as one that holds the count in two complementary places. */
#include "module_text.h"

static const char* names[] = {"a", "b", "c", "r"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 4;
  return names;
}

int* dyntransitions(int* n) {
  *n = 0;
  return 0;
}

int independant(int a, int b) {
  (void)a;
  (void)b;
  return 1;
}

int sprint_state(int size, char* buffer, unsigned long long w) {
  char text[32];
  const int n = snprintf(text, sizeof text, "open=%llu", w);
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

int pre_0(unsigned long long w) { return w < 2; }
unsigned long long act_0(unsigned long long w) { return w + 1; }
int pre_3(unsigned long long w) { return w > 0; }
unsigned long long act_3(unsigned long long w) { return w - 1; }
