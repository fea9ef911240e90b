#!/usr/bin/env bash
# Compares the report's verdicts on the corpus nets with the oracle: marking
# and edge counts, boundedness (a safe net must be bounded), liveness,
# reversibility, dead markings and dead transitions, wherever the oracle has
# a verdict. Usage: corpus_verdicts.sh VESK [MAX_STATES]
set -u
vesk=$(realpath "$1")
max=${2:-100000}
corpus=$(dirname "$(realpath "$0")")/../../../shared/corpus/mcc
[ -d "$corpus" ] || corpus=/work/shared/corpus/mcc
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
pass=0; fail=0
while IFS=$'\t' read -r model states edges _ _ safe deadlock reversible live dead_tr; do
  [ "$model" = model ] && continue
  [ "$states" -le "$max" ] || continue
  zcat "$corpus/$model.pnml.gz" > "$tmp/net.pnml"
  out=$("$vesk" -q "$tmp/net.pnml" 2>/dev/null)
  got_states=$(sed -n 's/^\([0-9]*\) marking(s), \([0-9]*\) transition(s)$/\1/p' <<<"$out")
  got_edges=$(sed -n 's/^\([0-9]*\) marking(s), \([0-9]*\) transition(s)$/\2/p' <<<"$out")
  grep -qx 'bounded' <<<"$out" && got_bounded=true || got_bounded=false
  grep -qx 'live' <<<"$out" && got_live=true || got_live=false
  grep -qx 'reversible' <<<"$out" && got_rev=true || got_rev=false
  grep -q '^0 dead marking(s)' <<<"$out" && got_dead=false || got_dead=true
  grep -q '^0 dead transition(s)' <<<"$out" && got_dtr=false || got_dtr=true
  bad=""
  [ "$got_states" = "$states" ] || bad+=" states($got_states)"
  [ "$got_edges" = "$edges" ] || bad+=" edges($got_edges)"
  [ "$safe" = true ] && [ $got_bounded != true ] && bad+=" bounded"
  [ "$deadlock" = unknown ] || [ "$deadlock" = $got_dead ] || bad+=" deadlock"
  [ "$reversible" = unknown ] || [ "$reversible" = $got_rev ] || bad+=" reversible"
  [ "$live" = unknown ] || [ "$live" = $got_live ] || bad+=" live"
  [ "$dead_tr" = unknown ] || [ "$dead_tr" = $got_dtr ] || bad+=" dead_transitions"
  if [ -z "$bad" ]; then pass=$((pass+1)); else fail=$((fail+1)); echo "$model:$bad"; fi
done < "$corpus/oracle.tsv"
echo "$pass agree, $fail disagree"
[ $fail -eq 0 ]
