/* A data module whose transition list has a negative count. */
unsigned long long initial(void) { return 0; }
const char** transitions(int* n) {
  *n = -1;
  return 0;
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
const char** obs_names(int* n) {
  *n = 0;
  return 0;
}
int* obs_values(unsigned long long w) {
  (void)w;
  return 0;
}
