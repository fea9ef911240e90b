/* A data module whose dynamic transition "far" answers a firing time beyond
 * the largest finite one. */
static const char* names[] = {"far"};
static int dynamic[] = {0};
static const char* observables[] = {"w"};

unsigned long long initial(void) { return 0; }

const char** transitions(int* n) {
  *n = 1;
  return names;
}

int* dyntransitions(int* n) {
  *n = 1;
  return dynamic;
}

int independant(int a, int b) { return a != b; }

int sprint_state(int size, char* buffer, unsigned long long w) {
  (void)w;
  if (size < 1) return -1;
  buffer[0] = '-';
  return 1;
}

const char** obs_names(int* n) {
  *n = 1;
  return observables;
}

int* obs_values(unsigned long long w) {
  static int values[1];
  values[0] = (int)w;
  return values;
}

int dyn_nwbl_0(unsigned long long w) {
  (void)w;
  return 1073741823;
}
