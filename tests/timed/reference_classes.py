#!/usr/bin/env python3
"""Naive reference of the state class graph of a time Petri net (classes of
firing domains), written independently of vesk to check its -W and -M runs.

  tests/timed/reference_classes.py [--incl] [--limit N] [--cross-check]
                                   [--profile] net.net

A class is a marking with a firing domain over the enabled transitions. The
domain is kept as a difference-bound matrix over a zero variable and one
firing-time variable per enabled transition (ascending transition index),
always closed by an all-pairs shortest-path pass, so two classes are equal exactly when their
markings and closed matrices are equal.

  firable(t)  : the domain with theta_t <= theta_i added for every enabled i
                is not empty (closure without a negative cycle);
  successor   : that closed domain with theta_t as the new zero, the disabled
                transitions projected away, each newly enabled transition added
                with its static interval, closed again.
  persistent  : u != t, enabled in M, in M - Pre(t) and in M' (inhibitor and
                test arcs take part in every enabling test);
  newly enabled: enabled in M' and not persistent (t itself when it is enabled
                in M').

Without --incl the output is what `vesk -W -s 0` must count. With --incl the
search replays the breadth-first order and the inclusion store of `vesk -M -s 0`
(classes of one marking visited in the store's order, a class included in a
stored one not kept, stored classes included in a new one replaced by it, live
classes renumbered at the end); only its marking set is independent of that
order. --cross-check also runs vesk's own O(n^2) domain step (without closure)
next to every textbook step and stops at the first class where they differ.

Output on stdout:
  classes N
  edges E
  markings K
  enabled-rms X       (--profile only: the root of the mean of n^2 over the
                       edges, n the transitions enabled in the edge's source)
  marking <text>      (K lines, vesk's marking text, sorted)
Exit status 0; 2 when --limit classes were exceeded (nothing is printed but
"limit N"); 1 for a net outside the subset read here.

The subset of the .net notation read: "net", "pl NAME (k)", "tr NAME [a,b] or
[a,w[ inputs -> outputs", inputs NAME, NAME*k, NAME?k (test), NAME?-k
(inhibitor), outputs NAME or NAME*k, and '#' comment lines. A transition line
without an interval means [0,w[. Places and transitions are numbered in the
byte order of their names, as vesk numbers them.
"""
import re
import sys
from collections import deque

INF = float("inf")
PACKED_INF = 0x3FFFFFFF  # how vesk writes +infinity in a stored domain

NAME = r"[A-Za-z0-9_'.]+"
ARC = re.compile(rf"^({NAME})(?:(\*|\?-|\?)(\d+))?$")
INTERVAL = re.compile(r"^\[(\d+),(\d+|w)([\]\[])")


class NetError(Exception):
    pass


class Net:
    """Places and transitions in vesk's index order (byte order of names)."""

    def __init__(self, name, marking, transitions):
        self.name = name
        self.places = sorted(marking, key=lambda s: s.encode())
        self.place_index = {p: i for i, p in enumerate(self.places)}
        self.initial = tuple(marking[p] for p in self.places)
        self.names = sorted(transitions, key=lambda s: s.encode())
        self.lower, self.upper, self.conds, self.pre, self.delta = [], [], [], [], []
        self.has_inhibitor = False
        for t in self.names:
            lo, hi, inputs, outputs = transitions[t]
            self.lower.append(lo)
            self.upper.append(hi)
            merged = {}  # place -> [ordinary, test, inhibitor]
            for kind, p, w in inputs:
                m = merged.setdefault(self.place_index[p], [0, 0, 0])
                if kind == "*":
                    m[0] += w
                elif kind == "?":
                    m[1] = max(m[1], w)
                else:
                    m[2] = w if m[2] == 0 else min(m[2], w)
            conds = []
            for p in sorted(merged):
                o, te, inh = merged[p]
                if o == 0 and te == 0 and inh == 0:
                    continue
                conds.append((p, max(o, te), inh))
                self.has_inhibitor |= inh > 0
            self.conds.append(conds)
            pre = {p: m[0] for p, m in merged.items() if m[0] > 0}
            delta = {p: -w for p, w in pre.items()}
            for p, w in outputs:
                q = self.place_index[p]
                delta[q] = delta.get(q, 0) + w
            self.pre.append(pre)
            self.delta.append({p: d for p, d in delta.items() if d != 0})

    def enabled(self, t, m):
        for p, need, inh in self.conds[t]:
            if m[p] < need or (inh > 0 and m[p] >= inh):
                return False
        return True

    def enabled_list(self, m):
        return [t for t in range(len(self.names)) if self.enabled(t, m)]

    def add(self, m, vec, sign=1):
        m = list(m)
        for p, d in vec.items():
            m[p] += sign * d
        return tuple(m)

    def marking_text(self, m):
        return " ".join(p if c == 1 else f"{p}*{c}" for p, c in zip(self.places, m) if c != 0)


def read_net(path):
    text = sys.stdin.read() if path == "-" else open(path, encoding="utf-8").read()
    name, marking, transitions = "", {}, {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        try:
            if word == "net":
                name = rest
            elif word == "pl":
                m = re.fullmatch(rf"({NAME})\s*(?:\(\s*(\d+)\s*\))?", rest)
                if not m:
                    raise NetError("place line")
                marking[m.group(1)] = marking.get(m.group(1), 0) + int(m.group(2) or 0)
            elif word == "tr":
                tname, _, rest = rest.partition(" ")
                if tname in transitions:
                    raise NetError("transition declared twice")
                rest = rest.strip()
                lo, hi = 0, INF
                m = INTERVAL.match(rest)
                if m:
                    if m.group(2) == "w":
                        if m.group(3) != "[":
                            raise NetError("interval")
                        lo, hi = int(m.group(1)), INF
                    else:
                        if m.group(3) != "]":
                            raise NetError("open interval")
                        lo, hi = int(m.group(1)), int(m.group(2))
                        if hi < lo:
                            raise NetError("empty interval")
                    rest = rest[m.end():].strip()
                elif rest.startswith(("[", "]")):
                    raise NetError("interval")
                ins, arrow, outs = rest.partition("->")
                if not arrow and ins.strip():
                    raise NetError("arcs without ->")
                inputs, outputs = [], []
                for tok in ins.split():
                    a = ARC.match(tok)
                    if not a:
                        raise NetError(f"input arc {tok}")
                    inputs.append((a.group(2) or "*", a.group(1), int(a.group(3) or 1)))
                    marking.setdefault(a.group(1), 0)
                for tok in outs.split():
                    a = ARC.match(tok)
                    if not a or a.group(2) not in (None, "*"):
                        raise NetError(f"output arc {tok}")
                    outputs.append((a.group(1), int(a.group(3) or 1)))
                    marking.setdefault(a.group(1), 0)
                transitions[tname] = (lo, hi, inputs, outputs)
            else:
                raise NetError(f"keyword {word}")
        except NetError as e:
            raise NetError(f"{path}:{number}: not in the subset read here ({e}): {line}")
    clash = set(marking) & set(transitions)
    if clash:
        raise NetError(f"{path}: names used for a place and a transition: {sorted(clash)}")
    return Net(name, marking, transitions)


# ---------------------------------------------------------------- domains --
# A domain over k enabled transitions is a (k+1) x (k+1) matrix D, index 0 the
# zero variable, index i+1 the firing time of the i-th enabled transition;
# D[a][b] bounds theta_a - theta_b from above.

def closure(d):
    """All-pairs shortest-path closure in place; False when the domain is empty."""
    k = len(d)
    for c in range(k):
        dc = d[c]
        for a in range(k):
            dac = d[a][c]
            if dac == INF:
                continue
            da = d[a]
            for b in range(k):
                v = dac + dc[b]
                if v < da[b]:
                    da[b] = v
    return all(d[a][a] >= 0 for a in range(k))


def static_domain(net, trans):
    k = len(trans) + 1
    d = [[INF] * k for _ in range(k)]
    for a in range(k):
        d[a][a] = 0
    for i, t in enumerate(trans, 1):
        d[0][i] = -net.lower[t]
        d[i][0] = net.upper[t]
    closure(d)
    return d


def freeze(d):
    return tuple(tuple(row) for row in d)


def fire_textbook(net, marking, trans, d, t):
    """None when t cannot fire first, else (marking', trans', domain')."""
    p = trans.index(t) + 1
    g = [list(row) for row in d]
    for i in range(1, len(g)):
        if g[p][i] > 0:
            g[p][i] = 0  # theta_t - theta_i <= 0
    if not closure(g):
        return None
    m1 = net.add(marking, net.pre[t], -1)
    m2 = net.add(marking, net.delta[t])
    persistent = [u for u in trans
                  if u != t and net.enabled(u, m1) and net.enabled(u, m2)]
    trans2 = net.enabled_list(m2)
    old = {u: i for i, u in enumerate(trans, 1)}
    # theta'_u = theta_u - theta_t: t's row and column become the zero's.
    src = [p] + [old[u] if u in persistent else None for u in trans2]
    k = len(trans2) + 1
    d2 = [[INF] * k for _ in range(k)]
    for a in range(k):
        d2[a][a] = 0
        for b in range(k):
            if a != b and src[a] is not None and src[b] is not None:
                d2[a][b] = g[src[a]][src[b]]
    for i, u in enumerate(trans2, 1):
        if src[i] is None:
            d2[0][i] = -net.lower[u]
            d2[i][0] = net.upper[u]
    closure(d2)
    return m2, tuple(trans2), d2


# ------------------------------------------------- vesk's stored form --
def wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def packed(d):
    """The stored form of a closed domain: (hash, keys, bounds), the bounds
    and listed entries in vesk's integer encoding."""
    n = len(d) - 1
    low = [-d[0][i + 1] for i in range(n)]
    up = [d[i + 1][0] for i in range(n)]
    keys, vals, h = [], [], 0
    for i in range(n - 1, -1, -1):
        if up[i] != INF:
            for j in range(n - 1, -1, -1):
                if j != i and d[i + 1][j + 1] < up[i] - low[j]:
                    keys.insert(0, i * n + j)
                    vals.insert(0, d[i + 1][j + 1])
        h = wrap32(2 * h + low[i])
        h = wrap32(2 * h + (0 if up[i] == INF else up[i]))
        if h > 1 << 28:
            h %= 1 << 28
    upw = [PACKED_INF if u == INF else u for u in up]
    return wrap32(2 * (len(keys) + 2 * h) + n), tuple(keys), tuple(low + upw + vals)


def expand(pk, n):
    _, keys, bounds = pk
    low, up = list(bounds[:n]), list(bounds[n:2 * n])
    table = [[0 if i == j else (PACKED_INF if up[i] == PACKED_INF else up[i] - low[j])
              for j in range(n)] for i in range(n)]
    for k, key in enumerate(keys):
        table[key // n][key % n] = bounds[2 * n + k]
    return low, up, table


def fire_direct(net, marking, trans, pk, t):
    """vesk's own step: from the stored form, no closure of the result. None
    when t cannot fire first, else the stored form of the successor."""
    n = len(trans)
    low, up, table = expand(pk, n)
    p = trans.index(t)
    if n >= 2 and any(table[i][p] < 0 for i in range(n) if i != p):
        return None
    m1 = net.add(marking, net.pre[t], -1)
    m2 = net.add(marking, net.delta[t])
    pers = [i for i, u in enumerate(trans)
            if u != t and net.enabled(u, m1) and net.enabled(u, m2)]
    trans2 = net.enabled_list(m2)
    pos = {trans[i]: i for i in pers}
    origin = [pos.get(u) for u in trans2]
    n2 = len(trans2)
    low2, up2 = [0] * n2, [PACKED_INF] * n2
    for i, (u, q) in enumerate(zip(trans2, origin)):
        if q is None:
            low2[i] = net.lower[u]
            up2[i] = PACKED_INF if net.upper[u] == INF else net.upper[u]
        else:
            up2[i] = table[q][p]
            low2[i] = max([0] + [-table[c][q] for c in range(n) if table[c][q] != PACKED_INF])
    d = [[INF] * (n2 + 1) for _ in range(n2 + 1)]
    for a in range(n2 + 1):
        d[a][a] = 0
    for i in range(n2):
        d[0][i + 1] = -low2[i]
        d[i + 1][0] = INF if up2[i] == PACKED_INF else up2[i]
    for a in range(n2):
        for b in range(n2):
            if a != b and origin[a] is not None and origin[b] is not None and up2[a] != PACKED_INF:
                d[a + 1][b + 1] = min(table[origin[a]][origin[b]], up2[a] - low2[b])
    # Unlisted entries are read back as implied bounds, as the store does.
    for a in range(n2):
        for b in range(n2):
            if a != b and d[a + 1][b + 1] == INF and up2[a] != PACKED_INF:
                d[a + 1][b + 1] = up2[a] - low2[b]
    return m2, tuple(trans2), packed(d)


def included(inner, outer):
    """Domain inclusion of two closed matrices of one marking."""
    return all(x <= y for ri, ro in zip(inner, outer) for x, y in zip(ri, ro))


# ------------------------------------------------------------- searches --
class Limit(Exception):
    pass


def explore_equal(net, limit, cross_check):
    m0 = net.initial
    tr0 = tuple(net.enabled_list(m0))
    d0 = freeze(static_domain(net, tr0))
    index = {(m0, d0): 0}
    classes = [(m0, tr0, d0)]  # the frozen domain is shared with the index key
    edges = weight = 0  # weight: the sum over edges of n^2, n enabled in the source
    queue = deque([0])
    while queue:
        m, trans, d = classes[queue.popleft()]
        pk = packed(d) if cross_check else None
        for t in trans:
            succ = fire_textbook(net, m, trans, d, t)
            if cross_check:
                direct = fire_direct(net, m, trans, pk, t)
                mine = None if succ is None else (succ[0], succ[1], packed(succ[2]))
                if direct != mine:
                    raise AssertionError(
                        f"domain step differs: class marking [{net.marking_text(m)}] "
                        f"transitions {[net.names[u] for u in trans]} domain {d} "
                        f"firing {net.names[t]}: textbook {mine} direct {direct}")
            if succ is None:
                continue
            edges += 1
            weight += len(trans) ** 2
            key = (succ[0], freeze(succ[2]))
            if key not in index:
                if limit and len(classes) >= limit:
                    raise Limit
                index[key] = len(classes)
                classes.append((succ[0], succ[1], key[1]))
                queue.append(index[key])
    return len(classes), edges, {m for m, _, _ in classes}, weight


class StoredClass:
    __slots__ = ("marking", "trans", "dom", "pk", "subsumed_by", "successors")

    def __init__(self, marking, trans, dom):
        self.marking, self.trans, self.dom = marking, trans, dom
        self.pk = packed(dom)
        self.subsumed_by = None
        self.successors = []


def live(c):
    while c.subsumed_by is not None:
        c = c.subsumed_by
    return c


def explore_inclusion(net, limit):
    """The breadth-first order and inclusion store of vesk -M -s 0."""
    by_marking = {}  # marking -> stored classes of that marking
    state = {"created": 0, "changed": False}

    def insert(m, trans, dom):
        cand = StoredClass(m, trans, dom)
        stored = by_marking.setdefault(m, [])
        for s in stored:
            if s.pk == cand.pk:
                return "existing", live(s)
        state["created"] += 1
        may_be_included = True
        for s in sorted(stored, key=lambda s: s.pk):  # the class tree's order
            if s.subsumed_by is not None:
                continue
            if may_be_included and included(dom, s.dom):
                state["changed"] = True
                return "existing", s
            if included(s.dom, dom):
                may_be_included = False
                s.subsumed_by = cand
                s.successors = []
                state["changed"] = True
        stored.append(cand)
        return "added", cand

    m0 = net.initial
    tr0 = tuple(net.enabled_list(m0))
    _, c0 = insert(m0, tr0, static_domain(net, tr0))
    count, edges, weight = 1, 0, 0
    queue = deque([c0])
    while queue:
        c = queue.popleft()
        if c.subsumed_by is not None:
            continue
        entries = [None] * len(c.trans)  # kept even if c is subsumed meanwhile
        c.successors = entries
        for i, t in enumerate(c.trans):
            succ = fire_textbook(net, c.marking, c.trans, c.dom, t)
            if succ is None:
                continue
            kind, d = insert(*succ)
            edges += 1
            weight += len(c.trans) ** 2
            entries[i] = d
            if kind == "added":
                count += 1
                if limit and count > limit:
                    raise Limit
                queue.append(d)
    if not state["changed"]:
        return count, edges, {m for m in by_marking}, weight
    # Renumbering: live classes reachable from the live initial class.
    root = live(c0)
    seen, order, edges, weight = {id(root)}, deque([root]), 0, 0
    markings = set()
    while order:
        c = order.popleft()
        markings.add(c.marking)
        for j, target in enumerate(c.successors):
            if target is None:
                continue
            edges += 1
            weight += len(c.trans) ** 2
            target = live(target)
            c.successors[j] = target
            if id(target) not in seen:
                seen.add(id(target))
                order.append(target)
    return len(seen), edges, markings, weight


def main(argv):
    incl, limit, cross, profile, path = False, 0, False, False, None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--incl":
            incl = True
        elif a == "--limit":
            limit = int(args.pop(0))
        elif a == "--cross-check":
            cross = True
        elif a == "--profile":
            profile = True
        elif path is None:
            path = a
        else:
            print(__doc__, file=sys.stderr)
            return 1
    if path is None:
        print(__doc__, file=sys.stderr)
        return 1
    try:
        net = read_net(path)
    except (NetError, OSError) as e:
        print(e, file=sys.stderr)
        return 1
    try:
        if incl:
            classes, edges, markings, weight = explore_inclusion(net, limit)
        else:
            classes, edges, markings, weight = explore_equal(net, limit, cross)
    except Limit:
        print(f"limit {limit}")
        return 2
    texts = sorted(net.marking_text(m) for m in markings)
    out = [f"classes {classes}", f"edges {edges}", f"markings {len(texts)}"]
    if profile:
        out.append(f"enabled-rms {(weight / edges) ** 0.5 if edges else 0:.2f}")
    out += [f"marking {t}" for t in texts]
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
