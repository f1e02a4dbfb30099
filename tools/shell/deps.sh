#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Sourced by ./run and ./test.
tegoplet_packages=(
    cmake g++ clang libclang-rt-14-dev
    qt6-base-dev libqscintilla2-qt6-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-liberation2 qt6-translations-l10n dpkg-dev
    bindfs # a FUSE file system without room reservation, for the fault tests run as root
)
# The cross compiler that .ci/run builds the Windows registry backend with (tools/windows).
tegoplet_windows_packages=(g++-mingw-w64-x86-64-posix)
# The browser that .ci/run installs for the preview's test in a real browser; ./test runs that
# test where it is installed and says it skipped it where it is not.
tegoplet_browser_packages=(chromium)
# The formatter whose layout .ci/run holds every source to (Debian 12's clang-format is 14).
tegoplet_style_packages=(clang-format)

# Installs what is missing of tegoplet_packages and of any packages named as arguments.
tegoplet_install_deps() {
    local missing=() p
    for p in "${tegoplet_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    else
        echo "Please run as root:  apt-get install ${missing[*]}" >&2
        return 1
    fi
}

# Runs a command with its output kept in a log file, shown only when the command fails.
tegoplet_quietly() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if ! "$@" >"$log" 2>&1; then
        cat "$log"
        echo "Failed: $* (the output above is kept in $log)" >&2
        return 1
    fi
}

tegoplet_build() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    tegoplet_quietly build/cmake.log \
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEGOPLET_WERROR="$werror" &&
        tegoplet_quietly build/build.log cmake --build build -j "$(nproc)"
}

# Runs CTest on a build tree and prints only each failed test with its output, then the
# summary; the whole run is kept in the tree's ctest.log.
tegoplet_ctest() {
    local dir=$1 rc=0
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@" >"$dir/ctest.log" 2>&1 || rc=$?
    # A failed test's output follows its result line, up to the next start or result line.
    awk '/^ *Start +[0-9]+:/ || /^ *[0-9]+\/[0-9]+ Test +#/ {
             shown = /\*\*\*(Failed|Timeout|Exception)|Not Run/
         }
         shown' "$dir/ctest.log"
    sed -n '/tests passed/,$p' "$dir/ctest.log"
    [ "$rc" -eq 0 ] || echo "The whole run is kept in $dir/ctest.log" >&2
    return "$rc"
}
