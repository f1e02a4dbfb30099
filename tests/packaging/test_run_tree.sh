#!/bin/sh
# test_run_tree.sh BUILD_DIR TEGOPLET_BINARY
# ./run starts the launcher of the build's run tree. That launcher must start the built
# program in a user copy of build/library, and leave build/library as the build wrote it.
set -eu
. "$(dirname "$0")/../support/script.sh"

build=$1
binary=${2:-}
launcher=$build/run/usr/bin/tegoplet-launcher

[ -n "$binary" ] && [ -x "$binary" ] || skip "the program tegoplet is not built"
[ -x "$launcher" ] && [ -d "$build/library" ] || skip "the run tree is not built ($launcher)"
needs timeout pgrep
copy=$tmp/data/tegoplet
(cd "$build/library" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) >"$tmp/library.before"

# The program has no way to end by itself: timeout is the backstop, the kill below the end.
env HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen \
    timeout 8 "$launcher" >"$tmp/run.log" 2>&1 &
timeout_pid=$!
if await_program "$timeout_pid" "$(readlink -f "$binary")"; then
    cwd=$(readlink "/proc/$program_pid/cwd")
    [ "$cwd" = "$copy" ] || fail "the program runs in $cwd, not in $copy"
    kill "$program_pid" 2>/dev/null || true
    program_pid=
else
    cat "$tmp/run.log"
    fail "the run tree's launcher did not start the built program"
fi
wait "$timeout_pid" 2>/dev/null || true

diff -r -x .tegoplet-manifest "$build/library" "$copy" >/dev/null ||
    fail "the copy differs from build/library"
(cd "$build/library" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) >"$tmp/library.after"
cmp -s "$tmp/library.before" "$tmp/library.after" || fail "build/library changed"

verdict
