#!/usr/bin/env bash
# Installs what building and testing vokra_engine needs on a Debian machine,
# and nothing else. Idempotent: packages already present are left alone, and
# nothing unrelated is upgraded. Needs root (apt-get) when something is missing.
set -euo pipefail

# Debian 12 (bookworm) packages.
packages=(
    g++ cmake make pkg-config libgtest-dev
    clang-14 libclang-rt-14-dev
    valgrind gcovr
    libbenchmark-dev
)

# --build-only (scripts/example.sh): only what building the library and the
# vokra tool needs; the test, fuzz, benchmark and 32-bit packages are left out.
build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    packages=(g++ cmake make pkg-config)
fi

# yyjson comes from Debian 13 (trixie) when the machine's own suites have no
# package of it (bookworm has none).
yyjson_package=libyyjson-dev
yyjson_suite=trixie
yyjson_list=/etc/apt/sources.list.d/vokra-${yyjson_suite}.sources
yyjson_pin=/etc/apt/preferences.d/vokra-${yyjson_suite}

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

apt_install() {
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "$@"
}

# True when apt has an installable version of the package.
has_candidate() {
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" {print $2}')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# The mirror the machine already uses for its own Debian suite (the one named
# by VERSION_CODENAME), read from the apt sources in deb822 or one-line form,
# never written down here.
debian_mirror() {
    local codename uri
    codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || return 0
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$codename" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri != "" && !found) {
                print uri; found = 1
            }
            types = ""; suites = ""; uri = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        $1 == "Types:" { $1 = ""; types = $0 }
        $1 == "Suites:" { $1 = ""; suites = $0 }
        $1 == "URIs:" { uri = $2 }
        END { flush() }' || true)
    if [ -z "$uri" ]; then
        uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk -v suite="$codename" '
            $1 == "deb" {
                for (i = 2; i < NF; i++)
                    if ($i ~ /^[a-z]+:\/\// && $(i + 1) == suite) { print $i; exit }
            }' || true)
    fi
    echo "$uri"
}

# The pin keeps every package of the added suite at a low priority, so that
# only what is asked for by name comes from it. It is written before the
# suite, and checked on every run, so that no install can ever see the suite
# without it.
write_yyjson_pin() {
    if [ ! -f "$yyjson_pin" ]; then
        as_root tee "$yyjson_pin" >/dev/null <<PIN
Package: *
Pin: release n=$yyjson_suite
Pin-Priority: 50
PIN
    fi
}

# write_suite_list FILE TYPE: the added suite as an apt source of TYPE (deb,
# or deb-src for source packages), on the machine's own mirror, pinned.
write_suite_list() {
    local mirror
    mirror=$(debian_mirror)
    if [ -z "$mirror" ]; then
        echo "setup: no Debian mirror found in the apt sources" >&2
        exit 1
    fi
    write_yyjson_pin
    as_root tee "$1" >/dev/null <<SRC
Types: $2
URIs: $mirror
Suites: $yyjson_suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    updated=0
}

add_yyjson_suite() { write_suite_list "$yyjson_list" deb; }

if [ -f "$yyjson_list" ]; then
    write_yyjson_pin
fi

need=$(missing "${packages[@]}")
if [ -n "$need" ]; then
    apt_update
    # shellcheck disable=SC2086
    apt_install $need
fi

if [ -n "$(missing "$yyjson_package")" ]; then
    if [ ! -f "$yyjson_list" ]; then
        apt_update
        if ! has_candidate "$yyjson_package"; then
            add_yyjson_suite
        fi
    fi
    apt_update
    if [ -f "$yyjson_list" ]; then
        apt_install "$yyjson_package/$yyjson_suite"
    else
        apt_install "$yyjson_package"
    fi
fi

[ "$build_only" -eq 0 ] || exit 0

# --- the Java binding (bindings/java) -----------------------------------------
# A JDK for the JNI library and the jar, and JUnit 4 (with hamcrest) for its
# tests; installed only when missing, like the packages above.
java_packages=(openjdk-17-jdk-headless junit4 libhamcrest-java)
need=$(missing "${java_packages[@]}")
if [ -n "$need" ]; then
    apt_update
    # shellcheck disable=SC2086
    apt_install $need
fi

# --- the Python binding (bindings/python) ----------------------------------
# Debian's own interpreter with pytest, pip, venv and mypy (the stubs are
# checked) from the machine's suite.
# nanobind (with the robin-map it needs, newer than Debian 12's) and
# scikit-build-core (with the packaging module it needs, newer than Debian
# 12's) are architecture-independent packages that Debian 12 lacks: they come
# by name from the suite added for yyjson. All go in one install, so that
# pytest takes the newer packaging too, and only when apt's plan upgrades
# nothing installed (python3 above all); otherwise setup stops and says so.
python_packages=(python3-dev python3-pytest python3-pip python3-venv python3-mypy)
python_suite_packages=(nanobind-dev python3-nanobind robin-map-dev python3-scikit-build-core python3-packaging)

setup_python() {
    local plan p wanted=()
    [ -n "$(missing "${python_packages[@]}" "${python_suite_packages[@]}")" ] || return 0
    apt_update
    wanted=("${python_packages[@]}")
    for p in "${python_suite_packages[@]}"; do
        if [ -f "$yyjson_list" ]; then wanted+=("$p/$yyjson_suite"); else wanted+=("$p"); fi
    done
    if ! plan=$(apt-get install -s --no-install-recommends "${wanted[@]}" 2>&1) ||
       grep -q '^Inst [^ ]* \[' <<<"$plan"; then
        echo "setup: ${wanted[*]} cannot be installed without upgrading installed packages" >&2
        exit 1
    fi
    apt_install "${wanted[@]}"
}

setup_python

# --- 32-bit x86 (the i386 stage of scripts/test.sh), on x86-64 machines only --
# The multilib compilers and the i386 packages of the libraries. Every 32-bit
# package that must match an installed one (the C library above all) is asked
# for at the installed version, and the install runs only when apt's plan
# upgrades nothing. Otherwise the 32-bit packages are left out with a notice,
# and test.sh skips that stage.
i386_wanted() {
    local arch=$1 p v
    echo g++-multilib
    for p in libc6:i386 libc6-i386 libc6-dev-i386 libc6-x32 libc6-dev-x32 libc6-dbg:i386; do
        echo "$p=$(dpkg-query -W -f='${Version}' "libc6:$arch")"
    done
    for p in libgtest-dev libyyjson-dev; do
        v=$(dpkg-query -W -f='${Version}' "$p:$arch")
        echo "$p:i386=$v"
    done
}

setup_i386() {
    local arch plan
    arch=$(dpkg --print-architecture)
    [ "$arch" = amd64 ] || return 0
    [ -n "$(missing g++-multilib libc6-dbg:i386 libgtest-dev:i386 libyyjson-dev:i386)" ] || return 0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
        updated=0
    fi
    apt_update
    local wanted
    mapfile -t wanted < <(i386_wanted "$arch")
    if ! plan=$(apt-get install -s --no-install-recommends "${wanted[@]}" 2>&1) ||
       grep -q '^Inst [^ ]* \[' <<<"$plan"; then
        echo "setup: the 32-bit packages cannot be installed without upgrading installed ones;" \
             "the i386 stage of scripts/test.sh will be skipped" >&2
        return 0
    fi
    apt_install "${wanted[@]}"
}

setup_i386

# --- older x86-64 processors (the emulated-processor stage of scripts/test.sh)
# qemu's user-mode emulator runs the tests on processor models without AVX2
# and without SSSE3; x86-64 machines only.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    need=$(missing qemu-user)
    if [ -n "$need" ]; then
        apt_update
        apt_install qemu-user
    fi
fi

# --- uchardet 0.0.8 source (the encoding detector behind "auto") -----------
# Debian's source package from the pinned trixie suite, kept in a cache
# folder; cmake/uchardet.cmake builds it inside each build tree. The binary
# packages cannot serve: the detector needs uchardet's private headers, and
# trixie's libuchardet0 would upgrade the installed one. Only the source
# index of the suite is added (deb-src), under the same pin.
uchardet_cache=/var/cache/vokra
uchardet_tarball=$uchardet_cache/uchardet_0.0.8.orig.tar.xz
uchardet_src_list=/etc/apt/sources.list.d/vokra-${yyjson_suite}-src.sources

setup_uchardet_source() {
    [ -f "$uchardet_tarball" ] && return 0
    local work
    [ -f "$uchardet_src_list" ] || write_suite_list "$uchardet_src_list" deb-src
    apt_update
    work=$(mktemp -d)
    # Download only: apt checks the files against the signed index; nothing
    # is unpacked or built here.
    (cd "$work" && apt-get source -qq --download-only "uchardet=0.0.8-1" >/dev/null 2>&1) || {
        rm -rf "$work"
        echo "setup: could not fetch the uchardet 0.0.8 source package" >&2
        exit 1
    }
    as_root mkdir -p "$uchardet_cache"
    as_root cp "$work/uchardet_0.0.8.orig.tar.xz" "$uchardet_tarball"
    rm -rf "$work"
}

setup_uchardet_source
