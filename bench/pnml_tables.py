#!/usr/bin/env python3
"""Reads a P/T net in PNML (optionally gzipped) and writes it either in the
.net notation (--net) or as plain tables (--tables): a line "P T", the
initial marking as "place count" pairs on one line, then one line per
transition: "inputs ; outputs" with "place weight" pairs."""
import gzip
import re
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.rsplit('}', 1)[-1]


def text_of(elem, child):
    for c in elem:
        if local(c.tag) == child:
            for t in c.iter():
                if local(t.tag) == 'text' and t.text is not None:
                    return t.text.strip()
    return None


def read(path):
    opener = gzip.open if path.endswith('.gz') else open
    with opener(path, 'rb') as f:
        root = ET.parse(f).getroot()
    places, transitions, arcs = [], [], []
    for e in root.iter():
        tag = local(e.tag)
        if tag == 'place':
            places.append((e.get('id'), int(text_of(e, 'initialMarking') or 0)))
        elif tag == 'transition':
            transitions.append(e.get('id'))
        elif tag == 'arc':
            arcs.append((e.get('source'), e.get('target'), int(text_of(e, 'inscription') or 1)))
    return places, transitions, arcs


def quoted(name):
    return name if re.fullmatch(r'[A-Za-z0-9_\']+', name) else '{' + name.replace('}', '\\}') + '}'


def main():
    mode, path = sys.argv[1], sys.argv[2]
    places, transitions, arcs = read(path)
    pindex = {p: i for i, (p, _) in enumerate(places)}
    tindex = {t: i for i, t in enumerate(transitions)}
    ins = [dict() for _ in transitions]
    outs = [dict() for _ in transitions]
    for s, t, w in arcs:
        if s in pindex and t in tindex:
            ins[tindex[t]][pindex[s]] = ins[tindex[t]].get(pindex[s], 0) + w
        elif s in tindex and t in pindex:
            outs[tindex[s]][pindex[t]] = outs[tindex[s]].get(pindex[t], 0) + w
    out = sys.stdout
    if mode == '--tables':
        out.write(f"{len(places)} {len(transitions)}\n")
        out.write(' '.join(f"{i} {m}" for i, (_, m) in enumerate(places) if m) + "\n")
        for k in range(len(transitions)):
            a = ' '.join(f"{p} {w}" for p, w in sorted(ins[k].items()))
            b = ' '.join(f"{p} {w}" for p, w in sorted(outs[k].items()))
            out.write(f"{a} ; {b}\n")
    else:
        name = root_name = path.rsplit('/', 1)[-1].split('.pnml')[0]
        out.write(f"net {quoted(root_name)}\n")
        for k, t in enumerate(transitions):
            a = ' '.join(quoted(places[p][0]) + (f"*{w}" if w != 1 else '') for p, w in sorted(ins[k].items()))
            b = ' '.join(quoted(places[p][0]) + (f"*{w}" if w != 1 else '') for p, w in sorted(outs[k].items()))
            out.write(f"tr {quoted(t)} {a} -> {b}\n".replace('  ', ' '))
        for p, m in places:
            out.write(f"pl {quoted(p)} ({m})\n")


if __name__ == '__main__':
    main()
