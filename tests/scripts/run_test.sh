#!/usr/bin/env bash
# scripts/run itself, with a stub app where the real one is not needed: its
# status is the app's, it leaves neither the sandbox nor its log tail
# running, a home in use is refused before anything starts, and the log a
# shot in a fresh home names is still there when the shot is written.
#   run_test.sh VEXO VEXO_SANDBOX
set -uo pipefail

real_vexo="$1"
real_sandbox="$2"
run="$(cd "$(dirname "$0")/../.." && pwd)/scripts/run"

work="$(mktemp -d "${TMPDIR:-/tmp}/vexo-run-test.XXXXXX")"
holder=""
finish() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A build folder that scripts/run takes as built: a cmake that only notes
# that it ran and puts the app in place comes first on the PATH, the
# sandbox is the real one (noting that it started), and the app is a stub
# that notes the processes beside it (the sandbox and the log tail, waited
# for: a limit only a hang reaches), then
# ends as STUB_END says: a status, or "segv" (killed by the signal). Asked
# whether the home can be used, the stub asks the real app; STUB_END=real
# runs the real app.
build="$work/build"
mkdir -p "$build" "$work/bin"
: >"$build/CMakeCache.txt"
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
: >"$work/built"
cp "$work/vexo" "$build/vexo"
STUB
cat >"$build/vexo-sandbox" <<STUB
#!/bin/sh
: >"$work/sandbox-started"
exec "$real_sandbox" "\$@"
STUB
cat >"$work/vexo" <<STUB
#!/usr/bin/env bash
for arg in "\$@"; do
  if [ "\$arg" = --check-home ]; then exec "$real_vexo" "\$@"; fi
done
if [ "\${STUB_END:-0}" = real ]; then exec "$real_vexo" "\$@"; fi
# The log tail is forked just before the app: it may not be tail yet.
for _ in \$(seq 200); do
  ps -o pid=,comm= --ppid "\$PPID" | grep -v -w "\$\$" >"$work/beside"
  grep -q -w tail "$work/beside" && grep -q -w vexo-sandbox "$work/beside" && break
  sleep 0.05
done
case "\${STUB_END:-0}" in
  segv) kill -SEGV \$\$ ;;
  *) exit "\${STUB_END:-0}" ;;
esac
STUB
chmod +x "$work/bin/cmake" "$build/vexo-sandbox" "$work/vexo"
cp "$work/vexo" "$build/vexo"

run_it() {
  PATH="$work/bin:$PATH" VEXO_BUILD="$build" SDL_VIDEODRIVER=dummy "$run" "$@" >"$work/out" 2>&1
}

# ---- the app's status, and nothing left running ---------------------------
mkdir -p "$work/tmp"
for end in 0 7 segv; do
  rm -f "$work/beside" "$work/sandbox-started"
  STUB_END="$end" TMPDIR="$work/tmp" run_it --home "$work/home"
  status=$?
  left="$(ls -A "$work/tmp")"
  [ -z "$left" ] || fail "app ending with $end: left in the temp folder: $left"
  want="$end"
  [ "$end" = segv ] && want=139
  [ "$status" = "$want" ] || fail "app ending with $end: scripts/run ended with $status, not $want"
  if [ ! -s "$work/beside" ]; then
    fail "app ending with $end: the app never ran"; cat "$work/out" >&2
    continue
  fi
  grep -q -w vexo-sandbox "$work/beside" || fail "app ending with $end: no sandbox beside the app"
  grep -q -w tail "$work/beside" || fail "app ending with $end: no log tail beside the app"
  while read -r pid comm; do
    if [ -e "/proc/$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$comm" ]; then
      fail "app ending with $end: $comm ($pid) still runs"
      kill "$pid" 2>/dev/null
    fi
  done <"$work/beside"
done

# ---- a home in use: the app's one line, status 3, nothing started ---------
# Nothing built either while there is an app to ask; with none yet, it is
# asked once built, before the sandbox starts.
mkdir -p "$work/busy"
chmod 700 "$work/busy"
echo 4242 >"$work/busy/vexo.lock"
# Held as the app holds it: a lock on the file, which goes with the holder.
(exec 9>>"$work/busy/vexo.lock" && flock 9 && exec sleep 600) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 100); do
  flock -n "$work/busy/vexo.lock" true 2>/dev/null || break
  sleep 0.05
done
for built in yes no; do
  for args in "--home $work/busy" "--shot $work/busy.png --home $work/busy"; do
    rm -f "$work/beside" "$work/sandbox-started" "$work/built"
    [ "$built" = yes ] || rm -f "$build/vexo"
    # (The real app: without the script's check it would refuse itself, late.)
    # shellcheck disable=SC2086
    STUB_END=real run_it $args
    status=$?
    case="$args on a home in use (app built: $built)"
    [ "$status" = 3 ] || fail "$case: status $status, not 3"
    lines=$(wc -l <"$work/out")
    [ "$lines" = 1 ] || { fail "$case: $lines lines, not one:"; cat "$work/out" >&2; }
    grep -q "is in use by another vexo (process 4242)" "$work/out" || fail "$case: not the app's refusal"
    if [ "$built" = yes ]; then
      [ ! -e "$work/built" ] || fail "$case: a build ran"
    fi
    [ ! -e "$work/sandbox-started" ] || fail "$case: a sandbox started"
    [ ! -e "$work/beside" ] || fail "$case: the app ran"
  done
done
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
holder=""

# ---- a shot in a fresh home: the log it names is there afterwards ---------
shot="$work/shot.png"
STUB_END=real TMPDIR="$work" run_it --shot "$shot"
status=$?
[ "$status" = 0 ] || { fail "a shot: status $status"; cat "$work/out" >&2; }
[ -s "$shot" ] || fail "a shot: no picture"
named="$(sed -n 's/^vexo: the log is \([^ ]*\).*/\1/p' "$work/out")"
if [ -z "$named" ]; then
  fail "a shot: no log named"; cat "$work/out" >&2
else
  home="$(dirname "$(dirname "$named")")"
  if [ -s "$named" ]; then
    [ "$(ls -A "$home")" = Logs ] || fail "a shot: its fresh home keeps more than its log: $(ls -A "$home")"
  else
    fail "a shot: the log it named ($named) is gone"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "scripts/run: all passed"
