#!/usr/bin/env python3
"""Benchmark of the marking graph (-R) against its targets.

For six large contest nets: -R -q -g (no liveness analysis) and -R -q
(liveness on), best of N runs each: user seconds, markings and edges per
second, peak bytes per marking; on each of them and on SwimmingPool-PT-01
also -s 0, for the cost of the default stopping test (at most 1.3 times
that of -s 0). Then every corpus net of under 10,000
markings with -R -q -g: the slowest one and the total. Each figure is
printed with its target beside it and "ok" or "MISSED".

The targets come from one explicit-state tool measured on these nets (user
seconds, single-threaded; peak bytes per marking): at most a third of its
time, its bytes per marking with -g, and 4 more bytes per edge with the
liveness analysis, whose run may take at most 1.3 times that of -g.

Usage: bench/marking.py path/to/vesk [--runs N] [--corpus DIR]
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

# net: (the tool's user seconds, its peak bytes per marking)
PEER = {
    "Kanban-PT-00005": (9.64, 29.9),
    "FMS-PT-00005": (11.76, 28.1),
    "Railroad-PT-010": (13.45, 29.7),
    "SharedMemory-PT-000010": (14.08, 27.5),
    "NeoElection-PT-3": (8.86, 47.0),
    # No figure of its memory on this net: the least of the range it showed.
    "ResAllocation-PT-R003C010": (3.18, 26.0),
}
# Nets timed only for the cost of the default stopping test (against -s 0),
# as the nets above are.
STOPPING_ONLY = ["SwimmingPool-PT-01"]
SMALL = 10000  # markings
SMALL_TARGET = 0.050  # seconds, every small net


def run(vesk, args, path):
    """(user seconds, user + system seconds, peak bytes, stdout) of one run."""
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen([vesk] + args + [path], stdout=subprocess.PIPE, stderr=null)
        out = p.stdout.read()
        _, status, usage = os.wait4(p.pid, 0)
        p.stdout.close()
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError(f"vesk {' '.join(args)} {path}: exit status {p.returncode}")
    return usage.ru_utime, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, out.decode()


def counts(out):
    states = edges = 0
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 3 and f[0] == "#" and f[1] == "states":
            states = int(f[2])
        if len(f) >= 3 and f[0] == "#" and f[1] == "transitions":
            edges = int(f[2])
    return states, edges


def best(vesk, args, path, runs):
    results = [run(vesk, args, path) for _ in range(runs)]
    user = min(r[0] for r in results)
    peak = min(r[2] for r in results)
    states, edges = counts(results[0][3])
    return user, peak, states, edges


def verdict(value, target):
    return "ok" if value <= target else "MISSED"


def unpack(corpus, net, tmp):
    path = os.path.join(tmp, net + ".pnml")
    with gzip.open(os.path.join(corpus, net + ".pnml.gz"), "rb") as src, open(path, "wb") as dst:
        shutil.copyfileobj(src, dst)
    return path


def bench_arguments(script):
    """(the parsed arguments, the path of vesk, the corpus folder) of a bench script."""
    here = os.path.dirname(os.path.realpath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("vesk")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--corpus", default=os.environ.get("VESK_CORPUS", ""))
    a = ap.parse_args()
    corpus = a.corpus
    if not corpus:
        for c in (os.path.join(here, "..", "..", "shared", "corpus", "mcc"),
                  os.path.join(here, "..", "..", "..", "shared", "corpus", "mcc")):
            if os.path.exists(os.path.join(c, "oracle.tsv")):
                corpus = c
                break
    if not corpus or not os.path.exists(os.path.join(corpus, "oracle.tsv")):
        sys.exit(f"bench/{script}: no corpus (set VESK_CORPUS or --corpus)")
    return a, os.path.realpath(a.vesk), corpus


def main():
    a, vesk, corpus = bench_arguments("marking.py")
    tmp = tempfile.mkdtemp()
    try:
        print(f"marking graph, best of {a.runs} runs (target beside each figure)")
        print(f"{'net':<26} {'flags':<6} {'markings':>9} {'edges':>9} {'user_s':>7} {'target':>7}"
              f" {'markings/s':>11} {'edges/s':>11} {'B/marking':>9} {'target':>7}")
        stopping = {}  # net: (user seconds of -q -g, of -q -g -s 0)
        for net, (peer_s, peer_bytes) in PEER.items():
            path = unpack(corpus, net, tmp)
            plain = best(vesk, ["-R", "-q", "-g"], path, a.runs)
            live = best(vesk, ["-R", "-q"], path, a.runs)
            for flags, (user, peak, states, edges), time_target, byte_target in (
                ("-q -g", plain, peer_s / 3, peer_bytes),
                ("-q", live, 1.3 * plain[0], peer_bytes + 4 * live[3] / max(live[2], 1)),
            ):
                per = peak / max(states, 1)
                t = max(user, 0.001)
                print(f"{net:<26} {flags:<6} {states:>9} {edges:>9} {user:>7.2f} {time_target:>7.2f}"
                      f" {states / t:>11.0f} {edges / t:>11.0f} {per:>9.1f} {byte_target:>7.1f}"
                      f"  time {verdict(user, time_target)}, memory {verdict(per, byte_target)}")
            stopping[net] = (plain[0], best(vesk, ["-R", "-q", "-g", "-s", "0"], path, a.runs)[0])
            os.remove(path)
        for net in STOPPING_ONLY:
            path = unpack(corpus, net, tmp)
            stopping[net] = (best(vesk, ["-R", "-q", "-g"], path, a.runs)[0],
                             best(vesk, ["-R", "-q", "-g", "-s", "0"], path, a.runs)[0])
            os.remove(path)
        for net, (default, s0) in stopping.items():
            ratio = default / max(s0, 0.001)
            print(f"{net:<26} -s 0 costs {s0:.2f}s: the default stopping test {ratio:.2f} times"
                  f" that (target 1.30)  {verdict(ratio, 1.3)}")
        small = []
        with open(os.path.join(corpus, "oracle.tsv")) as f:
            next(f)
            for line in f:
                fields = line.split("\t")
                if int(fields[1]) < SMALL:
                    small.append(fields[0])
        slowest, slowest_net, total = 0.0, "", 0.0
        for net in small:
            path = unpack(corpus, net, tmp)
            cpu = min(run(vesk, ["-R", "-q", "-g"], path)[1] for _ in range(a.runs))
            total += cpu
            if cpu >= slowest:
                slowest, slowest_net = cpu, net
            os.remove(path)
        print(f"{len(small)} corpus nets of under {SMALL} markings, -R -q -g: slowest {slowest_net}"
              f" {slowest * 1000:.1f} ms (target {SMALL_TARGET * 1000:.0f} ms each)"
              f"  {verdict(slowest, SMALL_TARGET)}; all together {total * 1000:.1f} ms")
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
