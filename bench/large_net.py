#!/usr/bin/env python3
"""Writes a large net for timing the readers: N places and N transitions in a
ring, each transition taking from its place and giving to the next, with a
time interval on every tenth transition and a priority line every hundred;
in the .net notation, T test arcs of the first transition (default none).

  bench/large_net.py [N] [net|ndr] [T] > big.net
  time build/release/vesk -p big.net
"""
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
notation = sys.argv[2] if len(sys.argv) > 2 else "net"
tests = int(sys.argv[3]) if len(sys.argv) > 3 else 0
out = sys.stdout
if notation == "net":
    out.write("net ring\n")
    for i in range(n):
        j = (i + 1) % n
        interval = f" [{i % 7},{i % 7 + 5}]" if i % 10 == 0 else ""
        tested = "".join(f" p{k}?1" for k in range(1, tests + 1)) if i == 0 else ""
        out.write(f"tr t{i}{interval} p{i}{tested} -> p{j} q{i % 50}*2\n")
        out.write(f"pl p{i} ({1 if i % 3 == 0 else 0})\n")
        if i % 100 == 99:
            out.write(f"pr t{i} > t{i - 1}\n")
else:
    out.write("h ring\n")
    for i in range(n):
        j = (i + 1) % n
        out.write(f"p {i}.0 0.0 p{i} {1 if i % 3 == 0 else 0} n\n")
    for i in range(n):
        lower, upper = (i % 7, i % 7 + 5) if i % 10 == 0 else (0, "w")
        out.write(f"t {i}.0 1.0 t{i} {lower} {upper} n\n")
    for i in range(n):
        j = (i + 1) % n
        out.write(f"e p{i} 1.0 2.0 t{i} 3.0 4.0 1 n\n")
        out.write(f"e t{i} 1.0 2.0 p{j} 3.0 4.0 1 n\n")
        if i % 100 == 99:
            out.write(f"j t{i} t{i - 1}\n")
