/* A data module with API version -1 whose configuration entries say when
 * they are called, and whose state text needs more than 256 bytes. */
#include <stdio.h>

static const char* names[] = {"t"};
static char long_text[600];

int ttsapiversion(void) { return -1; }
int set_compression(int level) {
  fprintf(stderr, "set_compression %d\n", level);
  return 0;
}
int set_database(char* name) {
  fprintf(stderr, "set_database [%s]\n", name);
  return 0;
}
const char** sourceinfo(void) {
  static const char* info[3] = {"a", "b", "c"};
  fprintf(stderr, "sourceinfo\n");
  return info;
}
unsigned long long initial(void) { return 5; }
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
  int n = (int)sizeof long_text;
  if (size < n) return -1;
  for (int i = 0; i < n; ++i) buffer[i] = (char)('a' + (int)((w + (unsigned)i) % 26));
  return n;
}
const char** obs_names(int* n) {
  *n = 0;
  return 0;
}
int* obs_values(unsigned long long w) {
  (void)w;
  return 0;
}
