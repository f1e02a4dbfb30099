#!/bin/sh
# test_upgrade.sh LAUNCHER
# Installs package versions made here (the launcher, a stand-in for the program that notes
# the folder it was started in, and a small library in Windows-1251 with CR LF and Cyrillic
# names) and starts the launcher after each, as a user who adds tags and edits descriptions
# between upgrades.
set -eu
. "$(dirname "$0")/../support/script.sh"

launcher=$1

[ -f "$launcher" ] || skip "the launcher is not configured ($launcher)"
needs iconv sha256sum cmp
data=$tmp/xdg
copy=$data/tegoplet

# put FILE FORMAT: writes printf FORMAT in Windows-1251.
put() {
    mkdir -p "$(dirname "$1")"
    printf "$2" | iconv -f UTF-8 -t CP1251 >"$1"
}
# has FILE FORMAT: the file holds exactly printf FORMAT in Windows-1251.
has() {
    if [ ! -f "$1" ]; then
        fail "${1#"$copy"/} is missing"
    elif ! printf "$2" | iconv -f UTF-8 -t CP1251 | cmp -s - "$1"; then
        fail "${1#"$copy"/} holds $(od -c "$1" | head -3 | tr -s ' ' | tr '\n' ' ')"
    fi
}
gone() { [ ! -e "$copy/$1" ] || fail "$1 is there"; }

# package VERSION: an installed tree with the launcher and a stand-in program.
package() {
    root=$tmp/$1
    mkdir -p "$root/bin" "$root/share/tegoplet/library"
    cp "$launcher" "$root/bin/tegoplet-launcher"
    printf '#!/bin/sh\npwd >"$STARTED_IN"\n' >"$root/bin/tegoplet"
    chmod +x "$root/bin/tegoplet-launcher" "$root/bin/tegoplet"
    lib=$root/share/tegoplet/library
}

# start VERSION: the launcher of that version, as a desktop start would run it.
# With limit set, under that file size limit.
start() {
    rm -f "$tmp/started"
    (
        [ -z "$limit" ] || ulimit -f "$limit"
        exec env HOME="$tmp/home" XDG_DATA_HOME="$data" STARTED_IN="$tmp/started" \
            "$tmp/$1/bin/tegoplet-launcher"
    ) >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log"; fail "the launcher of $1 failed"; }
    [ "$(cat "$tmp/started" 2>/dev/null)" = "$copy" ] || fail "the program did not start in $copy"
    leftovers=$(find "$data" -mindepth 1 -maxdepth 1 ! -name tegoplet)
    [ -z "$leftovers" ] || fail "the launcher left behind: $leftovers"
}
limit=

# --- version 1 ---------------------------------------------------------------------------
package v1
put "$lib/Теги.txt" 'a\r\nb\r\nтаблица\r\n'
put "$lib/Тег.txt" '<a>\r\n<b>\r\n<table>\r\n'
put "$lib/CSS.txt" 'color\r\nmargin\r\n'
put "$lib/Sv.txt" 'innerText\r\n'
put "$lib/Filter.txt" 'Alpha\r\n'
put "$lib/Event.txt" 'onclick\r\n'
put "$lib/help.txt" 'Помощь 1\r\n'
put "$lib/h.txt" '<html>1</html>\r\n'
put "$lib/Data/a.txt" 'a 1\r\n'
put "$lib/Data/b.txt" 'b 1\r\n'
put "$lib/Data/таблица.txt" 'Таблица 1\r\n'
put "$lib/Data/old.txt" 'устарело\r\n'
put "$lib/Data-CSS/color.txt" 'Цвет 1\r\n'
put "$lib/Data-CSS/margin.txt" 'Отступ 1\r\n'
put "$lib/Dhtml/onclick.txt" 'Щелчок 1\r\n'

start v1
diff -r -x .tegoplet-manifest "$tmp/v1/share/tegoplet/library" "$copy" >/dev/null ||
    fail "the first copy differs from version 1"
# A first line that says which format the manifest is in, then one line a file.
[ "$(grep -vc '^0\{64\} 0 \.tegoplet-manifest-2$' "$copy/.tegoplet-manifest")" -eq 15 ] ||
    fail "the manifest does not list the 15 files"

# The user adds a tag in the add-tag window, edits a description, rewrites the CSS list and
# removes the base code file.
printf '\r\nновый\r\n' | iconv -f UTF-8 -t CP1251 >>"$copy/Теги.txt"
printf '\r\n<новый>\r\n' | iconv -f UTF-8 -t CP1251 >>"$copy/Тег.txt"
put "$copy/Data/новый.txt" 'Мой тег\r\n'
put "$copy/Data/b.txt" 'b: моё описание\r\n'
put "$copy/CSS.txt" 'color\r\nmargin-top\r\n'
rm "$copy/h.txt"

# A start of the same version changes nothing.
cp -R "$copy" "$tmp/before"
start v1
diff -r "$tmp/before" "$copy" >/dev/null || fail "a start of the same version changed the copy"

# --- version 2 ---------------------------------------------------------------------------
package v2
cp -R "$tmp/v1/share/tegoplet/library/." "$lib/"
put "$lib/Теги.txt" 'a\r\nb\r\nc\r\nтаблица\r\n'
put "$lib/Тег.txt" '<a>\r\n<b>\r\n<c>\r\n<table>\r\n'
put "$lib/CSS.txt" 'color\r\nmargin\r\npadding\r\n'
put "$lib/help.txt" 'Помощь 2\r\n'
put "$lib/h.txt" '<html>2</html>\r\n'
put "$lib/Data/a.txt" 'a 2\r\n'
put "$lib/Data/b.txt" 'b 2\r\n'
put "$lib/Data/c.txt" 'c 2\r\n'
put "$lib/Data/новый.txt" 'Новый из пакета\r\n'
rm "$lib/Data/old.txt"
put "$lib/Data-CSS/color.txt" 'Цвет 2\r\n'
put "$lib/Data-CSS/padding.txt" 'Поле 2\r\n'

start v2
# Unchanged files follow the package, new ones arrive, dropped ones go.
has "$copy/Data/a.txt" 'a 2\r\n'
has "$copy/Data/c.txt" 'c 2\r\n'
has "$copy/Data-CSS/color.txt" 'Цвет 2\r\n'
has "$copy/Data-CSS/padding.txt" 'Поле 2\r\n'
has "$copy/help.txt" 'Помощь 2\r\n'
has "$copy/Data/таблица.txt" 'Таблица 1\r\n'
gone Data/old.txt
# The user's own files stay, with the package's version beside them.
has "$copy/Data/b.txt" 'b: моё описание\r\n'
has "$copy/Data/b.txt.new" 'b 2\r\n'
has "$copy/Data/новый.txt" 'Мой тег\r\n'
has "$copy/Data/новый.txt.new" 'Новый из пакета\r\n'
has "$copy/CSS.txt" 'color\r\nmargin-top\r\n'
has "$copy/CSS.txt.new" 'color\r\nmargin\r\npadding\r\n'
gone h.txt
gone h.txt.new
# Appended lists: the package's entries in their order, then the user's.
has "$copy/Теги.txt" 'a\r\nb\r\nc\r\nтаблица\r\n\r\nновый\r\n'
has "$copy/Тег.txt" '<a>\r\n<b>\r\n<c>\r\n<table>\r\n\r\n<новый>\r\n'
gone Data-CSS/margin.txt.new
gone Data/a.txt.new

rm -rf "$tmp/before"
cp -R "$copy" "$tmp/before"
start v2
diff -r "$tmp/before" "$copy" >/dev/null || fail "a second start of version 2 changed the copy"

# --- version 3: the same files change again -------------------------------------------------
package v3
cp -R "$tmp/v2/share/tegoplet/library/." "$lib/"
put "$lib/Теги.txt" 'a\r\nb\r\nc\r\nd\r\nтаблица\r\n'
put "$lib/Data/b.txt" 'b 3\r\n'
start v3
has "$copy/Теги.txt" 'a\r\nb\r\nc\r\nd\r\nтаблица\r\n\r\nновый\r\n'
has "$copy/Тег.txt" '<a>\r\n<b>\r\n<c>\r\n<table>\r\n\r\n<новый>\r\n'
has "$copy/Data/b.txt" 'b: моё описание\r\n'
has "$copy/Data/b.txt.new" 'b 3\r\n'
has "$copy/Data/новый.txt.new" 'Новый из пакета\r\n'

# --- an upgrade that fails halfway leaves the copy as it was -------------------------------
package v4
cp -R "$tmp/v3/share/tegoplet/library/." "$lib/"
put "$lib/Data/a.txt" 'a 4\r\n'
put "$lib/Data/b.txt" 'b 4\r\n'
# A description larger than the size limit the launcher runs under (2 blocks of 512 bytes),
# which fails the upgrade midway as a full disk would.
put "$lib/Data/большой.txt" "$(printf '%4000s' '' | tr ' ' 'x')\r\n"
rm -rf "$tmp/before"
cp -R "$copy" "$tmp/before"
limit=2
start v4
limit=
diff -r "$tmp/before" "$copy" >/dev/null || fail "a failed upgrade changed the copy"
grep -q "could not be brought up to date" "$tmp/run.log" || fail "a failed upgrade was not reported"
start v4
has "$copy/Data/a.txt" 'a 4\r\n'
has "$copy/Data/b.txt.new" 'b 4\r\n'
[ "$(wc -c <"$copy/Data/большой.txt")" -eq 4002 ] || fail "the large description did not arrive"

# --- a start that ended between the two renames --------------------------------------------
mv "$copy" "$data/.tegoplet.previous"
start v4
has "$copy/Data/b.txt" 'b: моё описание\r\n'
has "$copy/Теги.txt" 'a\r\nb\r\nc\r\nd\r\nтаблица\r\n\r\nновый\r\n'

# --- a copy made before copies had a manifest ----------------------------------------------
rm -rf "$copy"
cp -R "$tmp/v1/share/tegoplet/library" "$copy"
find "$copy" -type f -exec touch -d '2024-01-01 12:00:00' {} +
touch -d '2024-01-01 12:00:03' "$copy/Data-CSS/margin.txt" # still part of the first copy
printf '\r\nновый\r\n' | iconv -f UTF-8 -t CP1251 >>"$copy/Теги.txt"
put "$copy/Data/b.txt" 'b: моё описание\r\n'
touch -d '2024-01-01 12:10:00' "$copy/Теги.txt" "$copy/Data/b.txt"
start v2
has "$copy/Data/a.txt" 'a 2\r\n'
has "$copy/Data-CSS/color.txt" 'Цвет 2\r\n'
has "$copy/Data/b.txt" 'b: моё описание\r\n'
has "$copy/Data/b.txt.new" 'b 2\r\n'
has "$copy/Теги.txt" 'a\r\nb\r\nc\r\nтаблица\r\n\r\nновый\r\n'
gone Data/old.txt
gone Data-CSS/margin.txt.new
[ -f "$copy/.tegoplet-manifest" ] || fail "the upgraded copy has no manifest"

verdict
