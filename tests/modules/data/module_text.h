/* The state text of the test modules: the caller's buffer gets the text, or
 * the answer is -1 when it is too small, so that the caller grows it. */
#include <stdio.h>
#include <string.h>

static int copy_state_text(int size, char* buffer, const char* text, int n) {
  if (n > size) return -1;
  memcpy(buffer, text, (size_t)n);
  return n;
}
