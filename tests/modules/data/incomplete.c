/* A data module without obs_values: binding it fails. */
static const char* names[] = {"t"};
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
  (void)size;
  (void)buffer;
  (void)w;
  return 0;
}
/* Zero observables are announced, yet the loader test still expects a refusal over obs_values: the
   symbol is required even when nothing is observed. */
const char** obs_names(int* n) {
  *n = 0;
  return 0;
}
