#!/usr/bin/env bash
# Golden end-to-end tests. Each directory under tests/e2e/cases/ is one case:
#   args          the command line after the program name (shell words), run
#                 inside the case directory
#   stdin         optional: fed to standard input (else /dev/null)
#   env           optional: NAME=value lines, exported for the run
#   expected.out  standard output, byte for byte (absent: must be empty)
#   expected.err  standard error, byte for byte (absent: must be empty)
#   expected.rc   exit status (absent: 0)
#   filter        optional sed script applied to both streams before comparing
#                 (masks time figures and the like)
#   files/        optional: after the run, each file here must equal the file
#                 of the same name that the run wrote in the case directory
#   modules       optional: names of the test data modules (one a line) that
#                 the build made; name.so is linked into the case directory
#                 for the run
set -u
vesk=$(realpath "$1")
modules_dir=${2:-}
root=$(dirname "$(realpath "$0")")/cases
[ -d "$root" ] || { echo "0 passed, 0 failed"; exit 0; }
pass=0; fail=0; failed=()
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for case in "$root"/*/; do
  case=${case%/}; name=$(basename "$case")
  [ -f "$case/args" ] || continue
  input=/dev/null; [ -f "$case/stdin" ] && input="$case/stdin"
  linked=()
  if [ -f "$case/modules" ]; then
    while read -r m; do
      [ -n "$m" ] || continue
      ln -sf "$modules_dir/$m.so" "$case/$m.so"; linked+=("$case/$m.so")
    done <"$case/modules"
  fi
  ( cd "$case" && { if [ -f env ]; then set -a; . ./env; set +a; fi; eval "\"$vesk\" $(cat args)"; } \
      <"$input" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc" )
  [ ${#linked[@]} -gt 0 ] && rm -f "${linked[@]}"
  want_rc=0; [ -f "$case/expected.rc" ] && want_rc=$(cat "$case/expected.rc")
  ok=1
  for s in out err; do
    want="$tmp/want.$s"; : >"$want"
    [ -f "$case/expected.$s" ] && cp "$case/expected.$s" "$want"
    got="$tmp/$s"
    if [ -f "$case/filter" ]; then
      sed -f "$case/filter" "$want" >"$want.f"; sed -f "$case/filter" "$got" >"$got.f"
      want="$want.f"; got="$got.f"
    fi
    if ! cmp -s "$want" "$got"; then ok=0; echo "--- $name: std$s differs"; diff "$want" "$got" | head -20; fi
  done
  if [ "$(cat "$tmp/rc")" != "$want_rc" ]; then ok=0; echo "--- $name: exit status $(cat "$tmp/rc"), want $want_rc"; fi
  if [ -d "$case/files" ]; then
    for f in "$case"/files/*; do
      g="$case/$(basename "$f")"
      if ! cmp -s "$f" "$g"; then ok=0; echo "--- $name: file $(basename "$f") differs"; fi
    done
  fi
  if [ $ok = 1 ]; then pass=$((pass+1)); else fail=$((fail+1)); failed+=("$name"); fi
done
[ $fail -gt 0 ] && echo "failed: ${failed[*]}"
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
