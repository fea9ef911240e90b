#!/usr/bin/env bash
# Golden end-to-end tests. Each directory under tests/e2e/cases/ is one case:
#   args          the command line after the program name (shell words), run
#                 inside the case directory
#   stdin         optional: fed to standard input (else /dev/null)
#   expected.out  standard output, byte for byte (absent: must be empty)
#   expected.err  standard error, byte for byte (absent: must be empty)
#   expected.rc   exit status (absent: 0)
#   filter        optional sed script applied to both streams before comparing
#                 (masks time figures and the like)
#   files/        optional: after the run, each file here must equal the file
#                 of the same name that the run wrote in the case directory
#   env           optional: variable assignments (NAME=value, one a line)
#                 exported for the run
#   memory        optional: the run's address-space limit in KiB (ulimit -v);
#                 skipped when the second argument is "sanitized", since the
#                 sanitizers' shadow memory needs far more address space
#   filesize      optional: the run's file-size limit in KiB (ulimit -f)
#   absent        optional: names of files (one a line) that the run must not
#                 leave in the case directory (a failed writer's output)
#   modules       optional: names of the test modules (one a line) that the
#                 build made, relative to its module directory; dir/name.so
#                 is linked into the case directory as name.so for the run
# Usage: run_e2e.sh path/to/vesk [sanitized|plain] [test-modules-dir]
set -u
vesk=$(realpath "$1")
sanitized=0; [ "${2:-plain}" = sanitized ] && sanitized=1
modules_dir=${3:-}
root=$(dirname "$(realpath "$0")")/cases
[ -d "$root" ] || { echo "0 passed, 0 failed"; exit 0; }
pass=0; fail=0; skip=0; failed=()
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for case in "$root"/*/; do
  case=${case%/}; name=$(basename "$case")
  [ -f "$case/args" ] || continue
  if [ -f "$case/memory" ] && [ $sanitized = 1 ]; then skip=$((skip+1)); continue; fi
  input=/dev/null; [ -f "$case/stdin" ] && input="$case/stdin"
  linked=()
  if [ -f "$case/modules" ]; then
    while read -r m; do
      [ -n "$m" ] || continue
      ln -sf "$modules_dir/$m.so" "$case/${m##*/}.so"; linked+=("$case/${m##*/}.so")
    done <"$case/modules"
  fi
  ( cd "$case" || exit
    if [ -f env ]; then set -a; . ./env; set +a; fi
    [ -f memory ] && ulimit -v "$(cat memory)"
    [ -f filesize ] && ulimit -f "$(cat filesize)"
    eval "\"$vesk\" $(cat args)" <"$input" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc" )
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
  if [ -f "$case/absent" ]; then
    while read -r f; do
      [ -n "$f" ] || continue
      if [ -e "$case/$f" ]; then ok=0; echo "--- $name: file $f left behind"; rm -f "$case/$f"; fi
    done <"$case/absent"
  fi
  if [ $ok = 1 ]; then pass=$((pass+1)); else fail=$((fail+1)); failed+=("$name"); fi
done
[ $fail -gt 0 ] && echo "failed: ${failed[*]}"
[ $skip -gt 0 ] && echo "$skip skipped (memory limits under the sanitizers)"
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
