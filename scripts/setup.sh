#!/usr/bin/env bash
# Installs what building and testing vokra_engine needs on a Debian machine,
# and nothing else. Idempotent: packages already present are left alone, and
# nothing unrelated is upgraded. Needs root (apt-get) when something is missing.
set -euo pipefail

# Debian 12 (bookworm) packages.
packages=(
    g++ cmake make pkg-config libgtest-dev
    clang-14 libclang-rt-14-dev
    valgrind
    libbenchmark-dev
)

# yyjson comes from Debian 13 (trixie): bookworm has no package of it.
yyjson_package=libyyjson-dev
yyjson_suite=trixie

missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
    done
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

updated=0
apt_update() {
    if [ "$updated" -eq 0 ]; then
        as_root apt-get update -qq
        updated=1
    fi
}

# The mirror the machine already uses for its main Debian suite, read from the
# apt sources (deb822 or one-line form), never written down here.
debian_mirror() {
    local uri
    uri=$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
          awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
              grep -v -- '-security' | awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' || true)
    fi
    echo "$uri"
}

# Adds the trixie suite with a low pin, so that only what is asked for by name
# comes from it.
add_yyjson_suite() {
    local list=/etc/apt/sources.list.d/vokra-${yyjson_suite}.sources
    local pin=/etc/apt/preferences.d/vokra-${yyjson_suite}
    if [ ! -f "$list" ]; then
        local mirror
        mirror=$(debian_mirror)
        if [ -z "$mirror" ]; then
            echo "setup: no Debian mirror found in the apt sources" >&2
            exit 1
        fi
        as_root tee "$list" >/dev/null <<SRC
Types: deb
URIs: $mirror
Suites: $yyjson_suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        updated=0
    fi
    if [ ! -f "$pin" ]; then
        as_root tee "$pin" >/dev/null <<PIN
Package: *
Pin: release n=$yyjson_suite
Pin-Priority: 50
PIN
    fi
}

need=$(missing "${packages[@]}")
if [ -n "$need" ]; then
    apt_update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends $need
fi

if [ -n "$(missing "$yyjson_package")" ]; then
    add_yyjson_suite
    apt_update
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
        "$yyjson_package/$yyjson_suite"
fi
