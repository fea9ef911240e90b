/* The bridge library of this build: a stand-in for a real .bcg writer. It
 * does not write the BCG binary format; it writes the edges it receives as
 * text, so that tests (and users without a BCG writer) can read them back:
 *
 *   bcg stand-in 1
 *   creator <creator text>
 *   <source> <target> <label>        one line per edge, in the order received
 *   end <number of edges>
 *
 * The label runs to the end of its line (vesk never hands over a label with
 * a line break). The reading entry points are present and refuse every call.
 */
#include <stdio.h>

#include "bcg/vesk_bcg.h"

static FILE* out_file = NULL;
static long edge_total = 0;
static int write_failed = 0;

int VESK_WRITE_BCG_OPEN(const char* path, int arg1, int arg2, const char* creator, int arg3) {
  (void)arg1;
  (void)arg2;
  (void)arg3;
  if (out_file != NULL) return -1;
  out_file = fopen(path, "w");
  if (out_file == NULL) return -1;
  edge_total = 0;
  write_failed = fprintf(out_file, "bcg stand-in 1\ncreator %s\n", creator) < 0;
  return write_failed ? -1 : 0;
}

int VESK_WRITE_BCG_EDGE(int source, const char* label, int target) {
  if (out_file == NULL) return -1;
  if (fprintf(out_file, "%d %d %s\n", source, target, label) < 0) write_failed = 1;
  ++edge_total;
  return write_failed ? -1 : 0;
}

int VESK_WRITE_BCG_CLOSE(int arg) {
  (void)arg;
  if (out_file == NULL) return -1;
  if (fprintf(out_file, "end %ld\n", edge_total) < 0) write_failed = 1;
  if (fclose(out_file) != 0) write_failed = 1;
  out_file = NULL;
  return write_failed ? -1 : 0;
}

int VESK_READ_BCG_OPEN(const char* path) {
  (void)path;
  return -1;
}
int VESK_READ_BCG_CLOSE(void) { return -1; }
long VESK_READ_NB_STATES(void) { return -1; }
long VESK_READ_NB_EDGES(void) { return -1; }
long VESK_READ_NB_LABELS(void) { return -1; }
long VESK_READ_STATE_NB_SUCCS(long state) {
  (void)state;
  return -1;
}
long VESK_READ_STATE_SUCCS(long state, long* targets, long capacity) {
  (void)state;
  (void)targets;
  (void)capacity;
  return -1;
}
