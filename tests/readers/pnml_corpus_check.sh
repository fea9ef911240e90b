#!/usr/bin/env bash
# The PNML nets of the shared corpus, end to end. For every model:
#   - `vesk -R -q` on its PNML reports the oracle's markings and edges;
#   - the net written back in the .net notation (the INPUT NET section of
#     `vesk -p`) gives the same digest, and, for the smaller models, the same
#     full -R report apart from the file name and the timings.
# The models are decompressed into a temporary directory.
#
#   tests/readers/pnml_corpus_check.sh VESK [CORPUS_DIR] [MAX_STATES]
#
# MAX_STATES (default: no limit) skips the models with more markings.
set -u
vesk=$(realpath "$1")
corpus=${2:-$(dirname "$(realpath "$0")")/../../../shared/corpus/mcc}
max_states=${3:-0}
full_report_states=20000

[ -f "$corpus/oracle.tsv" ] || { echo "no corpus at $corpus"; exit 0; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mask_times() { sed -e 's/[0-9][0-9]*\.[0-9][0-9][0-9]s/#.###s/g' "$1"; }
digest_counts() { awk '$2 == "states" { s = $3 } $2 == "transitions" { t = $3 } END { print s, t }' "$1"; }

pass=0; fail=0; skipped=0
while IFS=$'\t' read -r model states edges _; do
  [ "$model" = model ] && continue
  if [ "$max_states" -gt 0 ] && [ "$states" -gt "$max_states" ]; then skipped=$((skipped + 1)); continue; fi
  pnml="$tmp/$model.pnml"; net="$tmp/$model.net"
  if ! gzip -dc "$corpus/$model.pnml.gz" >"$pnml"; then echo "--- $model: cannot decompress"; fail=$((fail + 1)); continue; fi
  ok=1
  "$vesk" -R -q "$pnml" >"$tmp/pnml.digest" 2>"$tmp/pnml.err" || { ok=0; echo "--- $model: -R failed"; head -3 "$tmp/pnml.err"; }
  got=$(digest_counts "$tmp/pnml.digest")
  [ "$got" = "$states $edges" ] || { ok=0; echo "--- $model: $got, oracle $states $edges"; }

  "$vesk" -p "$pnml" 2>/dev/null | awk '/^INPUT NET/ { on = 1 } on && /^net / { copy = 1 } copy && /^$/ { exit } copy' >"$net"
  "$vesk" -R -q "$net" >"$tmp/net.digest" 2>/dev/null
  cmp -s <(mask_times "$tmp/pnml.digest") <(mask_times "$tmp/net.digest") || { ok=0; echo "--- $model: .net digest differs"; }
  if [ "$states" -le "$full_report_states" ]; then
    "$vesk" -R "$pnml" >"$tmp/pnml.report" 2>&1
    "$vesk" -R "$net" >"$tmp/net.report" 2>&1
    if ! cmp -s <(mask_times "$tmp/pnml.report") <(mask_times "$tmp/net.report"); then
      ok=0; echo "--- $model: .net report differs"
      diff <(mask_times "$tmp/pnml.report") <(mask_times "$tmp/net.report") | head -5
    fi
  fi
  rm -f "$pnml" "$net"
  if [ $ok = 1 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done <"$corpus/oracle.tsv"
echo "$pass passed, $fail failed, $skipped skipped"
[ $fail -eq 0 ]
