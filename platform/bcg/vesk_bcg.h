/* The entry points of the .bcg bridge library "libbcg.so", which vesk loads
 * at run time to write a graph in the .bcg format. vesk looks up every entry
 * below, calls only the three VESK_WRITE_ ones, in the order open, one edge
 * call per edge, close, and reads their results: 0 is success, anything else
 * a failure (the output then ends with "cannot open or write" and the file's
 * name).
 *
 *   VESK_WRITE_BCG_OPEN(path, 0, 2, creator, 0)  opens the file at path
 *   VESK_WRITE_BCG_EDGE(source, label, target)   adds one edge
 *   VESK_WRITE_BCG_CLOSE(0)                      completes and closes the file
 */
#ifndef VESK_BCG_H
#define VESK_BCG_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*vesk_bcg_write_open)(const char* path, int arg1, int arg2, const char* creator, int arg3);
typedef int (*vesk_bcg_write_edge)(int source, const char* label, int target);
typedef int (*vesk_bcg_write_close)(int arg);

int VESK_WRITE_BCG_OPEN(const char* path, int arg1, int arg2, const char* creator, int arg3);
int VESK_WRITE_BCG_EDGE(int source, const char* label, int target);
int VESK_WRITE_BCG_CLOSE(int arg);

/* The reading side of a bridge; vesk needs them present but never calls them. */
int VESK_READ_BCG_OPEN(const char* path);
int VESK_READ_BCG_CLOSE(void);
long VESK_READ_NB_STATES(void);
long VESK_READ_NB_EDGES(void);
long VESK_READ_NB_LABELS(void);
long VESK_READ_STATE_NB_SUCCS(long state);
long VESK_READ_STATE_SUCCS(long state, long* targets, long capacity);

#ifdef __cplusplus
}
#endif

#endif
