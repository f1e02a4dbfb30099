#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Sourced by ./run and ./test.
tegoplet_packages=(
    cmake g++ clang libclang-rt-14-dev
    qt6-base-dev libqscintilla2-qt6-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-liberation2 qt6-translations-l10n dpkg-dev
)

tegoplet_install_deps() {
    local missing=() p
    for p in "${tegoplet_packages[@]}"; do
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

tegoplet_build() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEGOPLET_WERROR="$werror" >/dev/null &&
        cmake --build build -j "$(nproc)"
}
