#!/bin/sh
# test_package.sh BUILD_DIR TEGOPLET_BINARY
# Installs the build into a staging folder, makes the Debian package from it with the
# project's own CPack settings, unpacks it with dpkg-deb and checks what it holds; then starts
# the unpacked launcher with a temporary XDG_DATA_HOME and checks the library copy it makes.
set -eu
. "$(dirname "$0")/../support/script.sh"

build=$1
binary=${2:-}

[ -n "$binary" ] && [ -x "$binary" ] || skip "the program tegoplet is not built"
[ -d "$build/library" ] || skip "the library is not built ($build/library)"
needs cpack dpkg-deb dpkg-shlibdeps timeout
cmake=$(dirname "$(command -v cpack)")/cmake

# --- the package -------------------------------------------------------------------------
# Install, then package the staged tree: cpack on the build tree itself would first build
# the whole project, which a test running beside other tests must not do.
"$cmake" --install "$build" --prefix "$tmp/stage" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "cmake --install failed"; exit 1; }
cat >"$tmp/cpack.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
unset(CPACK_INSTALL_CMAKE_PROJECTS)
set(CPACK_INSTALLED_DIRECTORIES "$tmp/stage;usr")
CONFIG
(cd "$tmp" && cpack -G DEB --config "$tmp/cpack.cmake" -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB failed"; exit 1; }
set -- "$tmp"/pkg/tegoplet_*.deb
[ -f "$1" ] || { cat "$tmp/cpack.log"; fail "no tegoplet_*.deb in $tmp/pkg"; exit 1; }
deb=$1
echo "package: $(basename "$deb")"

root=$tmp/root
dpkg-deb -x "$deb" "$root"

for f in usr/bin/tegoplet usr/bin/tegoplet-launcher; do
    [ -f "$root/$f" ] && [ -x "$root/$f" ] || fail "$f missing or not executable"
done

desktop=$root/usr/share/applications/tegoplet.desktop
if [ -f "$desktop" ]; then
    for line in '[Desktop Entry]' 'Type=Application' 'Name=Тегоплёт' 'Exec=tegoplet-launcher' \
                'Icon=tegoplet' 'Terminal=false'; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line $line"
    done
    grep -q '^Categories=.*Development;' "$desktop" || fail "desktop entry lacks Development"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
    fi
else
    fail "usr/share/applications/tegoplet.desktop missing"
fi

icon=$root/usr/share/icons/hicolor/scalable/apps/tegoplet.svg
if [ -s "$icon" ]; then
    grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$icon" || fail "the icon is not well-formed XML"
    fi
else
    fail "usr/share/icons/hicolor/scalable/apps/tegoplet.svg missing"
fi

# The library as the build wrote it, byte for byte, nothing more and nothing less.
installed=$root/usr/share/tegoplet/library
if [ -d "$installed" ]; then
    [ -f "$installed/Теги.txt" ] && [ -d "$installed/Data" ] || fail "the library is incomplete"
    diff -r "$build/library" "$installed" >"$tmp/diff.log" ||
        { head -20 "$tmp/diff.log"; fail "the packaged library differs from the build's"; }
else
    fail "usr/share/tegoplet/library missing"
fi

# Depends names every package that dpkg-shlibdeps finds for the program, each at least at
# the version it asks for.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
mkdir -p "$tmp/shlibdeps/debian"
: >"$tmp/shlibdeps/debian/control"
needed=$(cd "$tmp/shlibdeps" && dpkg-shlibdeps -O "$root/usr/bin/tegoplet" 2>/dev/null) ||
    fail "dpkg-shlibdeps failed on the program"
needed=${needed#shlibs:Depends=}
echo "needed: $needed"
[ -n "$needed" ] || fail "dpkg-shlibdeps found no libraries"
# One "name version" pair a line; a dependency without a version gets 0.
pairs() { echo "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//; s/ *(>= *\(.*\))$/ \1/; /^[^ ]*$/s/$/ 0/'; }
pairs "$depends" >"$tmp/declared"
pairs "$needed" | while read -r package version; do
    declared=$(awk -v p="$package" '$1 == p { print $2 }' "$tmp/declared")
    if [ -z "$declared" ]; then
        echo "FAIL: Depends does not name $package" >&2
        echo x >>"$tmp/depends.failed"
    elif ! dpkg --compare-versions "$declared" ge "$version"; then
        echo "FAIL: Depends asks for $package $declared, the program needs $version" >&2
        echo x >>"$tmp/depends.failed"
    fi
done
[ ! -e "$tmp/depends.failed" ] || failed=1
for package in libqt6widgets6 libqscintilla2-qt6-15; do
    grep -q "^$package " "$tmp/declared" || fail "Depends does not name $package"
done
[ "$(dpkg-deb -f "$deb" Package)" = tegoplet ] || fail "the package is not named tegoplet"

# --- the launcher ------------------------------------------------------------------------
# Runs the unpacked launcher offscreen; waits until the launcher has become the program and
# checks that the program works in expected_dir, then ends it. The program has no way to end
# by itself, so timeout 8 is the backstop: ending by it counts as a normal run.
launch() {
    expected_dir=$1
    shift
    env "$@" QT_QPA_PLATFORM=offscreen timeout 8 "$root/usr/bin/tegoplet-launcher" \
        >"$tmp/run.log" 2>&1 &
    timeout_pid=$!
    if await_program "$timeout_pid" "$root/usr/bin/tegoplet"; then
        cwd=$(readlink "/proc/$program_pid/cwd")
        [ "$cwd" = "$expected_dir" ] || fail "the program runs in $cwd, not in $expected_dir"
        sleep 1 # past the library reads of start-up
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended during start-up"
        kill "$program_pid" 2>/dev/null || true
    else
        cat "$tmp/run.log"
        fail "the launcher did not start the packaged program"
    fi
    rc=0
    wait "$timeout_pid" 2>/dev/null || rc=$?
    program_pid=
    # 124: ended by timeout; 0 or 143: ended by the kill above (the program ends by itself on
    # SIGTERM once it has kept any unsaved text).
    [ $rc -eq 124 ] || [ $rc -eq 0 ] || [ $rc -eq 143 ] || { cat "$tmp/run.log"; fail "the launcher exited with $rc"; }
}

xdg=$tmp/xdg
copy=$xdg/tegoplet
launch "$copy" HOME="$tmp/home" XDG_DATA_HOME="$xdg"
if [ -d "$copy" ]; then
    diff -r -x .tegoplet-manifest "$installed" "$copy" >"$tmp/diff.log" ||
        { head -20 "$tmp/diff.log"; fail "the first start's copy differs from the installed library"; }
    [ -w "$copy/Теги.txt" ] || fail "the copied tag list is not writable"
else
    fail "the first start made no library in \$XDG_DATA_HOME/tegoplet"
fi

# A library that is already there is the user's: a second start leaves it as it is.
if [ -d "$copy" ]; then
    printf 'mytag\r\n' >>"$copy/Теги.txt"
    cp "$copy/Теги.txt" "$tmp/tags.before"
    rm "$copy/h.txt"
    launch "$copy" HOME="$tmp/home" XDG_DATA_HOME="$xdg"
    cmp -s "$tmp/tags.before" "$copy/Теги.txt" || fail "the second start changed the user's tag list"
    [ ! -e "$copy/h.txt" ] || fail "the second start put back a file the user had removed"
fi
leftovers=$(find "$xdg" -mindepth 1 -maxdepth 1 ! -name tegoplet)
[ -z "$leftovers" ] || fail "the launcher left behind: $leftovers"

# Without XDG_DATA_HOME (or with a relative one) the copy goes to ~/.local/share/tegoplet.
launch "$tmp/home/.local/share/tegoplet" HOME="$tmp/home" XDG_DATA_HOME=relative/dir
[ -f "$tmp/home/.local/share/tegoplet/Теги.txt" ] || fail "no copy in ~/.local/share/tegoplet"
[ ! -e "$tmp/relative" ] && [ ! -e "relative" ] || fail "a relative XDG_DATA_HOME was used"

verdict
