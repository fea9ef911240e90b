#!/usr/bin/env python3
"""Writes Fischer's mutual exclusion protocol for N processes as a time Petri
net, the scalable input of the state class benchmarks (bench/classes).

  bench/timed_net.py N > fischerN.net

Each process i cycles idle -> req -> wait -> cs -> idle around the shared
register x (one token in one of x0 .. xN; x0 means free):

  try_i    [0,w[  idle_i, x0 read           -> req_i
  set_i    [0,1]  req_i                     -> wait_i, setx_i   (writes within 1)
  wr_i_k   [0,0]  setx_i, xk                -> xi               (k = 0 .. N: the
                                             write itself, at once)
  enter_i  [2,w[  wait_i, xi read           -> cs_i             (waits at least 2)
  fail_i   [0,w[  wait_i, xi and setx_i empty (inhibitor arcs)  -> idle_i
  exit_i   [0,w[  cs_i, xi                  -> idle_i, x0

Because every write lands within 1 time unit of its try and a process enters
only 2 units after its own write, no class has two processes in cs (the
untimed net has such markings). The net has 6N + 1 places (idle, req, wait,
setx, cs per process, and x0 .. xN) and N(N + 6) transitions.

Sizes from tests/timed/reference_classes.py (-W: the classes and edges that
`vesk -W -s 0` must count; -M: the reference's replay of the breadth-first
inclusion store, whose count is what `vesk -M -s 0` should print). n is the
number of transitions enabled in the source class of an edge, as the root of
its mean square over all edges (the O(n^2) domain step is paid per edge);
bench/classes measures it the same way from vesk's own listing. "~" marks an
estimate, not a run.

   N  places  trans  -W classes    -W edges  n(-W)  -M classes    -M edges  n(-M)
   1       7      7           5           5   1.00           5           5   1.00
   2      13     16          31          50   1.91          27          46   1.93
   3      19     27         159         354   2.82         123         297   2.87
   4      25     40         767        2216   3.70         543        1708   3.79
   5      31     55        3583       12870   4.56        2383        9275   4.68
   6      37     72       16383       70740   5.39       10431       48474   5.55
   7      43     91       73727      372722   6.20       45503      245945   6.39
   8      49    112      327679     1900016   6.99      197631     1218040   7.22
   9      55    135     1441791     9434862   7.78      854271     5912055   8.04
  10      61    160    ~6291455   ~46000000  ~8.6    ~3700000   ~28000000  ~8.9

The -W class counts are (N + 2) 2^(2N - 1) - 1 for every N run (1 to 9),
which gives the N = 10 entry; its other entries extrapolate the ratio of
consecutive rows. Under -M every marking keeps a single class, so its count is
the number of reachable markings. The reference took 1000 s (2.8 GB) for -W
and 800 s (3.7 GB) for -M at N = 9.

The clock-space classes of -S, as vesk counts them (the reference builds
firing domains only):

   N   -S classes     -S edges
   5        12382        47865
   6        93622       442344
   7       751270      4224885
   8      6470654     42423120
"""
import sys


def fischer(n, write_within=1, wait_at_least=2):
    lines = [f"net fischer{n}"]
    for i in range(1, n + 1):
        lines.append(f"tr try{i} [0,w[ idle{i} x0?1 -> req{i}")
        lines.append(f"tr set{i} [0,{write_within}] req{i} -> wait{i} setx{i}")
        for k in range(n + 1):
            lines.append(f"tr wr{i}_{k} [0,0] setx{i} x{k} -> x{i}")
        lines.append(f"tr enter{i} [{wait_at_least},w[ wait{i} x{i}?1 -> cs{i}")
        lines.append(f"tr fail{i} [0,w[ wait{i} x{i}?-1 setx{i}?-1 -> idle{i}")
        lines.append(f"tr exit{i} [0,w[ cs{i} x{i} -> idle{i} x0")
        lines.append(f"pl idle{i} (1)")
        for place in (f"req{i}", f"wait{i}", f"setx{i}", f"cs{i}", f"x{i}"):
            lines.append(f"pl {place} (0)")
    lines.append("pl x0 (1)")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 2 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.exit("usage: bench/timed_net.py N (processes, 1 or more)")
    sys.stdout.write(fischer(int(sys.argv[1])))
