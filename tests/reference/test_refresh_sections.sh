#!/bin/sh
# test_refresh_sections.sh TOOL
# The tool that writes the library's «Поддержка» and «См. также» sections, run on a small
# library and a small copy of the browsers' and specifications' data: what it writes, that a
# second run changes nothing, and that it refuses older data and notes it has no gist for,
# leaving every file as it was.
set -eu
. "$(dirname "$0")/../support/script.sh"

tool=$1

needs python3
data=$tmp/data
lib=$tmp/library
stamp=$tmp/sections-data.txt

package() { # package DIR NAME VERSION
    mkdir -p "$1"
    printf '{"name": "%s", "version": "%s"}\n' "$2" "$3" >"$1/package.json"
}
package "$data/bcd" @mdn/browser-compat-data 9.0.0
package "$data/css" @webref/css 1.0.0
package "$data/elements" @webref/elements 1.0.0
package "$data/events" @webref/events 1.0.0
package "$data/idl" @webref/idl 1.0.0
cat >"$data/bcd/data.json" <<'EOF'
{"__meta": {"version": "9.0.0"},
 "css": {"properties": {
   "margin": {"__compat": {"support": {
     "chrome": {"version_added": "1"}, "edge": {"version_added": "12"},
     "firefox": {"version_added": "1"}, "safari": {"version_added": "1"},
     "ie": {"version_added": "3"}}}},
   "margin-top": {"__compat": {"support": {
     "chrome": [{"version_added": "≤37"}, {"prefix": "-webkit-", "version_added": "1"}],
     "edge": {"version_added": "preview"},
     "firefox": {"version_added": "3", "partial_implementation": true,
                 "notes": "Only supports clip paths defined by <code>url()</code>."},
     "safari": {"version_added": "1", "version_last": "3", "version_removed": "4"},
     "ie": {"version_added": false}}}},
   "gap": {"__compat": {"support": {
     "chrome": {"prefix": "-webkit-", "version_added": "4"},
     "edge": {"version_added": false}, "firefox": {"version_added": "2", "flags": [{}]},
     "safari": {"version_added": false}}}}}},
 "html": {"elements": {}},
 "api": {"Element": {"click_event": {"__compat": {"support": {
   "chrome": {"version_added": "1"}, "edge": {"version_added": "12"},
   "firefox": {"version_added": "1"}, "safari": {"version_added": "1"},
   "ie": {"version_added": "6"}}}}}}}
EOF
cat >"$data/css/css.json" <<'EOF'
{"properties": [{"name": "margin", "longhands": ["margin-top", "margin-bottom"]},
                {"name": "margin-top"}, {"name": "gap"}]}
EOF
printf '{"elements": [{"name": "b", "interface": "HTMLElement"}]}\n' >"$data/elements/html.json"
printf '[]\n' >"$data/events/events.json"
printf 'interface HTMLElement : Element {\n  attribute DOMString title;\n};\n' >"$data/idl/html.idl"

mkdir -p "$lib/Data" "$lib/Data-CSS" "$lib/Dhtml"
printf 'gap\nmargin\nmargin-top\n' >"$lib/CSS.txt"
printf 'b\n' >"$lib/Теги.txt"
printf '' >"$lib/Sv.txt"
printf '' >"$lib/Filter.txt"
printf 'onclick\n' >"$lib/Event.txt"
describe() { # describe FILE: a description whose last section was a hand-written table
    printf '%s — x\n\nНазначение\n  Текст.\n\nПоддержка\n  Chrome — ещё нет.\n\nПример\n  x\n' \
        "$(basename "$1" .txt)" >"$1"
}
for f in Data-CSS/gap Data-CSS/margin Data-CSS/margin-top Data/b Dhtml/onclick; do
    describe "$lib/$f.txt"
done

run() { python3 "$tool" --data "$data" --library "$lib" --stamp "$stamp" "$@"; }
snapshot() { (cd "$lib" && find . -type f | LC_ALL=C sort | xargs cat) | cksum; }

run >/dev/null || fail "the first run failed"

expect() { # expect FILE TEXT: FILE holds TEXT after its example
    printf "$2" >"$tmp/expected"
    sed -n '/^Пример$/,$p' "$lib/$1" >"$tmp/got"
    cmp -s "$tmp/expected" "$tmp/got" || { fail "$1 is not as expected:"; cat "$tmp/got" >&2; }
}
expect Data-CSS/margin.txt 'Пример\n  x\n\nПоддержка\n  Chrome — с версии 1.\n  Edge — с версии 12.\n  Firefox — с версии 1.\n  Safari — с версии 1.\n  IE — с версии 3.\n\nСм. также\n  margin-top.\n'
expect Data-CSS/margin-top.txt 'Пример\n  x\n\nПоддержка\n  Chrome — не позже версии 37.\n  Edge — нет (только в предварительной версии).\n  Firefox — с версии 3, частично: только url().\n  Safari — нет (было с версии 1 по 3).\n\nСм. также\n  margin.\n'
expect Data-CSS/gap.txt 'Пример\n  x\n\nПоддержка\n  Chrome — только с префиксом -webkit-,\n    с версии 4.\n  Edge — нет.\n  Firefox — нет.\n  Safari — нет.\n'
expect Dhtml/onclick.txt 'Пример\n  x\n\nПоддержка\n  Chrome — с версии 1.\n  Edge — с версии 12.\n  Firefox — с версии 1.\n  Safari — с версии 1.\n  IE — с версии 6.\n'
# An entry the data does not cover loses the hand-written table and gets none.
expect Data/b.txt 'Пример\n  x\n'
grep -q '^@mdn/browser-compat-data@9.0.0$' "$stamp" || fail "the stamp does not record the data"

before=$(snapshot)
run --check >/dev/null || fail "a second run would change the library"
run >/dev/null || fail "the second run failed"
[ "$(snapshot)" = "$before" ] || fail "the second run changed the library"

# Data older than the library was made from is refused, and nothing is written.
cp "$stamp" "$tmp/stamp.before"
sed -i 's/^@mdn\/browser-compat-data@9.0.0$/@mdn\/browser-compat-data@9.0.10/' "$stamp"
describe "$lib/Data-CSS/gap.txt"
before=$(snapshot)
if run 2>"$tmp/err" >/dev/null; then fail "older data was not refused"; fi
grep -q '9.0.0 is older than @mdn/browser-compat-data@9.0.10' "$tmp/err" ||
    fail "the refusal does not say why: $(cat "$tmp/err")"
[ "$(snapshot)" = "$before" ] || fail "the refused run changed the library"
cp "$tmp/stamp.before" "$stamp"

# A note of partial support that has no Russian gist stops the run before anything is written,
# and names the note.
sed -i 's/Only supports clip paths/Only paints clip paths/' "$data/bcd/data.json"
if run 2>"$tmp/err" >/dev/null; then fail "a note without a gist was not refused"; fi
grep -q 'Only paints clip paths defined by url()' "$tmp/err" ||
    fail "the refusal does not name the note: $(cat "$tmp/err")"
[ "$(snapshot)" = "$before" ] || fail "the run stopped for a note changed the library"

verdict
