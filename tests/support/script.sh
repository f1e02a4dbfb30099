# What the shell tests share; each sources it first:
#     . "$(dirname "$0")/../support/script.sh"
# A test says skip (CTest's SKIP_RETURN_CODE 77) or fail, works in $tmp, which goes at the
# end with the program in $program_pid if one is still running, and ends with verdict. The
# names of its own variables start with "_": sh has no local ones.

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0

# needs TOOL...: skips the test where a tool it runs is missing.
needs() {
    for _needed in "$@"; do
        command -v "$_needed" >/dev/null || skip "$_needed is missing"
    done
}

tmp=$(mktemp -d)
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# await_program PARENT EXE: waits until the child of PARENT runs EXE (a launcher that has
# become the program), for seven seconds at most and while PARENT lives. True with the
# child's id in program_pid; false with program_pid empty.
await_program() {
    _tries=0
    while [ $_tries -lt 70 ]; do
        program_pid=$(pgrep -P "$1" | head -n 1) || true
        [ -n "$program_pid" ] && [ "$(readlink "/proc/$program_pid/exe" 2>/dev/null)" = "$2" ] &&
            return 0
        program_pid=
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
        _tries=$((_tries + 1))
    done
    return 1
}

# The last line: PASS, or exit 1 after the failures it reported.
verdict() {
    [ $failed -eq 0 ] && echo "PASS" || exit 1
}
