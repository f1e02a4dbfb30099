#!/bin/sh
# test_mklibrary.sh MKLIBRARY
# The build runs mklibrary on every build into a library folder that may have been changed
# since (a tag added by hand, a file deleted, the folder gone): each run must leave exactly
# what the sources make, and leave alone what is already right.
set -eu
. "$(dirname "$0")/../support/script.sh"

mklibrary=$1

needs iconv
src=$tmp/src
out=$tmp/out

mkdir -p "$src/Data" "$src/Dhtml"
printf 'a\nтаблица\n' >"$src/Теги.txt"
printf 'Таблица.\r\nСтрока две\n' >"$src/Data/таблица.txt"
printf 'без перевода строки' >"$src/Dhtml/onclick.txt"

# expect FILE FORMAT: FILE holds exactly printf FORMAT in Windows-1251.
expect() {
    printf "$2" | iconv -f UTF-8 -t CP1251 | cmp -s - "$1" || fail "${1#"$tmp"/} is not as made"
}
made() {
    expect "$out/Теги.txt" 'a\r\nтаблица\r\n'
    expect "$out/Data/таблица.txt" 'Таблица.\r\nСтрока две\r\n'
    expect "$out/Dhtml/onclick.txt" 'без перевода строки'
    extra=$(cd "$out" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    [ "$extra" = "./Data ./Data/таблица.txt ./Dhtml ./Dhtml/onclick.txt ./Теги.txt " ] ||
        fail "$1: the library holds $extra"
}

"$mklibrary" "$src" "$out" || fail "the first run failed"
made "the first run"

# What a user's try-out or a stray command leaves in the build's library.
printf 'mytag\r\n' >>"$out/Теги.txt"
rm "$out/Dhtml/onclick.txt"
mkdir -p "$out/Data/extra" "$out/Пусто"
echo stray >"$out/Data/extra/new.txt"
echo stray >"$out/Теги.txt.new"
"$mklibrary" "$src" "$out" || fail "the run over a changed library failed"
made "over a changed library"

# A folder where a file goes, a file where a folder goes.
rm "$out/Dhtml/onclick.txt"
mkdir "$out/Dhtml/onclick.txt"
rm -r "$out/Data"
echo in-the-way >"$out/Data"
"$mklibrary" "$src" "$out" || fail "the run over files in the way failed"
made "over files in the way"

# A file of the library linked elsewhere (cp -al of the build's library) is replaced, not
# written through the link, and a read-only one is replaced too.
ln "$out/Теги.txt" "$tmp/linked"
printf 'mytag\r\n' >>"$tmp/linked"
cp "$tmp/linked" "$tmp/linked.before"
printf 'x' >>"$out/Data/таблица.txt"
chmod a-w "$out/Data/таблица.txt"
"$mklibrary" "$src" "$out" || fail "the run over a linked and a read-only file failed"
made "over a linked and a read-only file"
cmp -s "$tmp/linked" "$tmp/linked.before" || fail "the file linked elsewhere was written through"

# A file that is right is not written again.
touch -d '2001-01-01 00:00' "$out/Data/таблица.txt"
"$mklibrary" "$src" "$out" || fail "the run over an up-to-date library failed"
[ "$(stat -c %Y "$out/Data/таблица.txt")" = "$(date -d '2001-01-01 00:00' +%s)" ] ||
    fail "a file already right was written again"

rm -r "$out"
"$mklibrary" "$src" "$out" || fail "the run after the library was deleted failed"
made "after the library was deleted"

# A source removed takes its file, and the folder it leaves empty, along.
rm "$src/Dhtml/onclick.txt"
"$mklibrary" "$src" "$out" || fail "the run after a source was removed failed"
[ ! -e "$out/Dhtml" ] || fail "the file of a removed source, or its folder, stayed"
printf 'без перевода строки' >"$src/Dhtml/onclick.txt"
"$mklibrary" "$src" "$out"

# A source the code page cannot hold fails the run, names the place, and leaves no stale
# file in its stead; the others are still made.
printf 'a\n漢\n' >"$src/Теги.txt"
printf 'Другая.\n' >"$src/Data/таблица.txt"
if "$mklibrary" "$src" "$out" 2>"$tmp/err"; then
    fail "a character outside the code page did not fail the run"
fi
grep -q 'Теги.txt:2: U+6f22' "$tmp/err" || fail "the failure does not name the place: $(cat "$tmp/err")"
[ ! -e "$out/Теги.txt" ] || fail "the old Теги.txt stayed in place of one that cannot be made"
expect "$out/Data/таблица.txt" 'Другая.\r\n'

verdict
