#!/usr/bin/env python3
"""Writes a small random time Petri net in the .net notation, the same net for
the same seed.

  tests/timed/random_time_net.py SEED > net.net

Three to five places, each with a transition that takes from it, and up to
three transitions more (at most eight). Most transitions move
their tokens (as many tokens out as in), which keeps the net bounded; a few
produce more than they take, usually behind an inhibitor arc that caps the
place they fill, so some nets are unbounded on purpose. Intervals are closed,
[a,b] with a <= b <= a + 3 or [a,w[. Some arcs are test arcs (?k),
inhibitor arcs (?-k) or weighted (*2); a transition may have only an inhibitor
arc as its input (a guarded source).
"""
import random
import sys


def interval(rng):
    lo = rng.choice([0, 0, 1, 1, 2, 3])
    if rng.random() < 0.2:
        return f"[{lo},w["
    return f"[{lo},{lo + rng.choice([0, 1, 1, 2, 3])}]"


def arc(place, kind, weight):
    mark = {"*": "*", "?": "?", "?-": "?-"}[kind]
    if kind == "*" and weight == 1:
        return place
    return f"{place}{mark}{weight}"


def random_transition(rng, places, backbone=None):
    inputs, outputs = [], []
    if backbone is None and rng.random() < 0.07:
        # A source guarded by an inhibitor arc on what it fills.
        target = rng.choice(places)
        return [arc(target, "?-", rng.choice([1, 2]))], [target]
    if backbone is not None and rng.random() < 0.7:
        # A plain move, so that most places always drain.
        return [backbone], [rng.choice(places)]
    taken = [backbone] if backbone else rng.sample(places, rng.choice([1, 1, 2]))
    consumed = 0
    for p in taken:
        w = 2 if rng.random() < 0.15 else 1
        inputs.append(arc(p, "*", w))
        consumed += w
    produced = consumed + (1 if rng.random() < 0.08 else 0)
    if produced > consumed and rng.random() < 0.7:
        inputs.append(arc(rng.choice(places), "?-", rng.choice([2, 3])))
    while produced > 0:
        w = 2 if produced >= 2 and rng.random() < 0.2 else 1
        outputs.append(arc(rng.choice(places), "*", w))
        produced -= w
    if rng.random() < 0.2:
        inputs.append(arc(rng.choice(places), "?", rng.choice([1, 1, 2])))
    if rng.random() < 0.12:
        others = [p for p in places if p not in taken]
        inputs.append(arc(rng.choice(others or places), "?-", rng.choice([1, 2])))
    return inputs, outputs


def random_net(seed):
    rng = random.Random(seed)
    places = [f"p{i}" for i in range(rng.randint(3, 5))]
    # Every place gets one consumer, so that tokens rarely get stuck; a few
    # transitions more make conflicts.
    arcs = [random_transition(rng, places, p) for p in places]
    arcs += [random_transition(rng, places) for _ in range(rng.randint(0, 3))]
    rng.shuffle(arcs)
    lines = [f"net random{seed}"]
    for t, (inputs, outputs) in enumerate(arcs):
        lines.append(f"tr t{t} {interval(rng)} {' '.join(inputs)} -> {' '.join(outputs)}")
    marking = {}
    for _ in range(rng.randint(1, 3)):
        p = rng.choice(places)
        marking[p] = marking.get(p, 0) + 1
    for p in places:
        lines.append(f"pl {p} ({marking.get(p, 0)})")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        sys.exit("usage: random_time_net.py SEED")
    sys.stdout.write(random_net(int(sys.argv[1])))
