#!/usr/bin/env python3
"""Benchmark of the coverability graph (-C) against the marking graph.

On bounded nets -C builds the graph that -R builds, so it is measured
against it, best of N runs each: the user seconds of -C -q -g at most 1.5
times those of -R -q -g -s 0 (3 times on the long path below, whose every
successor walks back over up to 131,072 states), and the peak memory of -C
-q -g at most twice that of -R -q -g. The nets: the large corpus nets of
bench/marking.py, BridgeAndVehicles-PT-V10P10N10, SwimmingPool-PT-01, and
a generated one path of 131,073 markings beside a two-state cycle.

Usage: bench/coverability.py path/to/vesk [--runs N] [--corpus DIR]
"""
import os
import shutil
import tempfile

from marking import PEER, best, bench_arguments, unpack, verdict

NETS = list(PEER) + ["BridgeAndVehicles-PT-V10P10N10", "SwimmingPool-PT-01"]
LONG_PATH = "net longpath\npl p (131072)\ntr t p -> q\npl a (1)\ntr ta a -> b\ntr tb b -> a\n"


def main():
    a, vesk, corpus = bench_arguments("coverability.py")
    tmp = tempfile.mkdtemp()
    try:
        print(f"coverability graph against the marking graph, best of {a.runs} runs")
        print(f"{'net':<32} {'states':>9} {'-R -s 0':>8} {'-C':>8} {'ratio':>6} {'target':>6}"
              f" {'-R MB':>7} {'-C MB':>7} {'ratio':>6} {'target':>6}")
        long_path = os.path.join(tmp, "longpath.net")
        with open(long_path, "w") as f:
            f.write(LONG_PATH)
        for net in NETS + ["long path"]:
            path = long_path if net == "long path" else unpack(corpus, net, tmp)
            plain = best(vesk, ["-R", "-q", "-g", "-s", "0"], path, a.runs)
            stopping = best(vesk, ["-R", "-q", "-g"], path, a.runs)
            cover = best(vesk, ["-C", "-q", "-g"], path, a.runs)
            time_target = 3.0 if net == "long path" else 1.5
            ratio = cover[0] / max(plain[0], 0.001)
            memory = cover[1] / max(stopping[1], 1)
            print(f"{net:<32} {cover[2]:>9} {plain[0]:>8.2f} {cover[0]:>8.2f} {ratio:>6.2f} {time_target:>6.1f}"
                  f" {stopping[1] / 2**20:>7.1f} {cover[1] / 2**20:>7.1f} {memory:>6.2f} {2.0:>6.1f}"
                  f"  time {verdict(ratio, time_target)}, memory {verdict(memory, 2.0)}")
            if path != long_path:
                os.remove(path)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
