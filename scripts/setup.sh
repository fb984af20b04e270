#!/usr/bin/env bash
# Installs what building and testing vokra_engine needs on a Debian machine,
# and nothing else. Idempotent: packages already present are left alone, and
# no installed package moves to the newer suite pinned below. Needs root
# (apt-get) when something is missing.
#
#   bash scripts/setup.sh               everything the tests need
#   bash scripts/setup.sh --build-only  what building the library and the tool needs
#   bash scripts/setup.sh --check       installs nothing; lists what is missing
#                                       (exit 1) or exits 0
set -euo pipefail
# shellcheck source=scripts/apt-lib.sh
. "$(dirname "$0")/apt-lib.sh"

# Debian 12 (bookworm) packages.
packages=(
    g++ cmake make pkg-config libgtest-dev
    clang-14 libclang-rt-14-dev
    valgrind gcovr
    libbenchmark-dev
)

# --build-only (scripts/example.sh): only what building the library and the
# vokra tool needs (with the encoding detector's source); the test, fuzz,
# benchmark and 32-bit packages are left out.
build_only=0
check_only=0
case ${1:-} in
    --build-only)
        build_only=1
        packages=(g++ cmake make pkg-config) ;;
    --check) check_only=1 ;;
    "") ;;
    *) echo "usage: scripts/setup.sh [--build-only | --check]" >&2; exit 2 ;;
esac

# yyjson comes from Debian 13 (trixie) when the machine's own suites have no
# package of it (bookworm has none).
yyjson_package=libyyjson-dev
yyjson_suite=trixie
yyjson_list=/etc/apt/sources.list.d/vokra-${yyjson_suite}.sources
yyjson_pin=/etc/apt/preferences.d/vokra-${yyjson_suite}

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

# suite_moves PLAN: the installed packages that the simulated install PLAN
# (apt-get install -s) would move to a version that only the added suite
# offers, one a line as "name old -> new". Updates of the machine's own
# release (its security and point updates), which apt may need in order to
# install one of that release's packages, are not listed: they are normal.
suite_moves() {
    local pkg old new
    while read -r pkg old new; do
        if apt-cache madison "$pkg" 2>/dev/null | awk -F'|' -v v="$new" -v s="$yyjson_suite" '
                { gsub(/^ +| +$/, "", $2); if ($2 != v) next
                  split($3, f, " "); split(f[2], w, "/")
                  if (w[1] == s) ours = 1; else other = 1 }
                END { exit !(ours && !other) }'; then
            echo "$pkg $old -> $new"
        fi
    done < <(sed -nE 's/^Inst ([^ ]+) \[([^]]+)\] \(([^ ]+) .*/\1 \2 \3/p' <<<"$1")
}

# install_guarded WHAT PACKAGE...: installs the packages (NAME, NAME/SUITE or
# NAME=VERSION) when apt's plan moves no installed package to the added
# suite; otherwise installs nothing, says which would move, and returns 1.
install_guarded() {
    local what=$1 plan moves
    shift
    if ! plan=$(apt-get install -s --no-install-recommends "$@" 2>&1); then
        echo "setup: apt cannot install $what:" >&2
        tail -n 5 <<<"$plan" | sed 's/^/    /' >&2
        return 1
    fi
    moves=$(suite_moves "$plan")
    if [ -n "$moves" ]; then
        echo "setup: installing $what would move installed packages to $yyjson_suite versions:" >&2
        sed 's/^/    /' <<<"$moves" >&2
        return 1
    fi
    apt_install "$@"
}

# The packages of the machine's own release that are wanted and missing.
want_packages() {
    missing "${packages[@]}"
    [ "$build_only" -eq 1 ] || missing "${java_packages[@]}"
}

# --- the Java binding (bindings/java) -----------------------------------------
# A JDK for the JNI library and the jar, and JUnit 4 (with hamcrest) for its
# tests.
java_packages=(openjdk-17-jdk-headless junit4 libhamcrest-java)

# --- the Python binding (bindings/python) ----------------------------------
# Debian's own interpreter with pytest, pip, venv and mypy (the stubs are
# checked) from the machine's suite.
# nanobind (with the robin-map it needs, newer than Debian 12's) and
# scikit-build-core (with the packaging module it needs, newer than Debian
# 12's) are architecture-independent packages that Debian 12 lacks: they come
# by name from the suite added for yyjson. All go in one install, so that
# pytest takes the newer packaging too (a packaging installed first from the
# machine's suite would have to move to the added one).
python_packages=(python3-dev python3-pytest python3-pip python3-venv python3-mypy)
python_suite_packages=(nanobind-dev python3-nanobind robin-map-dev python3-scikit-build-core python3-packaging)

# --- source tarballs ---------------------------------------------------------
# Debian's source packages from the pinned trixie suite, kept in a cache
# folder. uchardet 0.0.8 is the encoding detector behind "auto":
# cmake/uchardet.cmake builds it inside each build tree. The binary
# packages cannot serve: the detector needs uchardet's private headers, and
# trixie's libuchardet0 would upgrade the installed one. yyjson's source
# serves the android-branches stage of scripts/test.sh, which builds it as
# an Android app's build does. Only the source index of the suite is added
# (deb-src), under the same pin.
source_cache=/var/cache/vokra
uchardet_tarball=$source_cache/uchardet_0.0.8.orig.tar.xz
yyjson_tarball=$source_cache/yyjson_0.10.0+ds.orig.tar.xz
source_list=/etc/apt/sources.list.d/vokra-${yyjson_suite}-src.sources

# --- 32-bit x86 (the i386 stage of scripts/test.sh), on x86-64 machines only;
# older x86-64 processors (qemu's user-mode emulator, the emulated-processor
# stage) likewise.
arch=$(dpkg --print-architecture)
i386_check=(g++-multilib libc6-dbg:i386 libgtest-dev:i386 libyyjson-dev:i386)

# --- ARM cross builds (the aarch64, armhf and aarch64-portable stages of
# scripts/test.sh), on x86-64 machines only: clang 14 (above) compiles for
# the target, with Debian's cross binutils and cross C and C++ libraries;
# the arm64 and armhf packages of yyjson and GoogleTest, with the C and C++
# libraries the emulated programs load (qemu-user runs them). Debian 12's
# cross g++ would remove gcc-multilib, which the i386 stage needs.
cross_arches=(arm64 armhf)
cross_check=(binutils-aarch64-linux-gnu binutils-arm-linux-gnueabihf)
for a in "${cross_arches[@]}"; do
    cross_check+=("libstdc++-12-dev-$a-cross" "libc6:$a" "libstdc++6:$a" "libgtest-dev:$a" "libyyjson-dev:$a")
done

# --check: what a full setup would install, without installing it.
if [ "$check_only" -eq 1 ]; then
    need=$(missing "${packages[@]}" "$yyjson_package" "${java_packages[@]}" \
                   "${python_packages[@]}" "${python_suite_packages[@]}")
    if [ "$arch" = amd64 ]; then
        need+=$'\n'$(missing qemu-user "${i386_check[@]}" "${cross_check[@]}")
    fi
    [ -f "$uchardet_tarball" ] || need+=$'\n'"the uchardet 0.0.8 source ($uchardet_tarball)"
    [ -f "$yyjson_tarball" ] || need+=$'\n'"the yyjson 0.10.0 source ($yyjson_tarball)"
    need=$(sed '/^$/d' <<<"$need")
    [ -z "$need" ] && exit 0
    echo "setup: missing:"
    sed 's/^/    /' <<<"$need"
    exit 1
fi

if [ -f "$yyjson_list" ]; then
    write_yyjson_pin
fi

need=$(want_packages)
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
        install_guarded yyjson "$yyjson_package/$yyjson_suite" || exit 1
    else
        apt_install "$yyjson_package"
    fi
fi

# setup_source PACKAGE=VERSION TARBALL: fetches the source package's TARBALL
# into the cache folder when it is not there; returns 1 (with a line saying
# why) when it cannot be had.
setup_source() {
    local file=$source_cache/$2 work
    [ -f "$file" ] && return 0
    [ -f "$source_list" ] || write_suite_list "$source_list" deb-src
    apt_update
    work=$(mktemp -d)
    # Download only: apt checks the files against the signed index; nothing
    # is unpacked or built here.
    (cd "$work" && apt-get source -qq --download-only "$1" >/dev/null 2>&1) || {
        rm -rf "$work"
        echo "setup: could not fetch the source package $1" >&2
        return 1
    }
    as_root mkdir -p "$source_cache"
    as_root cp "$work/$2" "$file"
    rm -rf "$work"
}

# The tool builds without the detector when its source cannot be had (the
# build says so); the tests need it.
if [ "$build_only" -eq 1 ]; then
    setup_source uchardet=0.0.8-1 "${uchardet_tarball##*/}" || true
    exit 0
fi
setup_source uchardet=0.0.8-1 "${uchardet_tarball##*/}" || exit 1
setup_source yyjson=0.10.0+ds-1 "${yyjson_tarball##*/}" || exit 1

setup_python() {
    local p wanted=()
    [ -n "$(missing "${python_packages[@]}" "${python_suite_packages[@]}")" ] || return 0
    apt_update
    wanted=("${python_packages[@]}")
    for p in "${python_suite_packages[@]}"; do
        if [ -f "$yyjson_list" ]; then wanted+=("$p/$yyjson_suite"); else wanted+=("$p"); fi
    done
    install_guarded "the Python build packages" "${wanted[@]}" || exit 1
}

setup_python

# add_architecture ARCH: Debian's ARCH packages become installable here.
add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" && return 0
    as_root dpkg --add-architecture "$1"
    updated=0
}

# The multilib compilers and the i386 packages of the libraries. Every 32-bit
# package that must match an installed one (the C library above all) is asked
# for at the installed version. When apt cannot do that without moving an
# installed package to the added suite, the 32-bit packages are left out with
# a notice, and test.sh skips that stage.
i386_wanted() {
    local p v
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
    [ "$arch" = amd64 ] || return 0
    [ -n "$(missing "${i386_check[@]}")" ] || return 0
    add_architecture i386
    apt_update
    local wanted
    mapfile -t wanted < <(i386_wanted)
    install_guarded "the 32-bit packages" "${wanted[@]}" ||
        echo "setup: the i386 stage of scripts/test.sh will be skipped" >&2
}

setup_i386

# The cross binutils and libraries, and the arm64 and armhf twins of the
# installed packages the cross builds link and run with, each at the installed
# version; left out with a notice, as the i386 packages are, when apt
# cannot do that without moving an installed package to the added suite.
cross_wanted() {
    local a p
    for p in binutils-aarch64-linux-gnu binutils-arm-linux-gnueabihf; do echo "$p"; done
    for a in "${cross_arches[@]}"; do
        echo "libstdc++-12-dev-$a-cross"
        for p in libc6 libstdc++6 libgtest-dev libyyjson-dev; do
            echo "$p:$a=$(dpkg-query -W -f='${Version}' "$p:$arch")"
        done
    done
}

setup_cross() {
    [ "$arch" = amd64 ] || return 0
    [ -n "$(missing "${cross_check[@]}")" ] || return 0
    local a wanted
    for a in "${cross_arches[@]}"; do add_architecture "$a"; done
    apt_update
    mapfile -t wanted < <(cross_wanted)
    install_guarded "the ARM cross packages" "${wanted[@]}" ||
        echo "setup: the aarch64, armhf and aarch64-portable stages of scripts/test.sh will be skipped" >&2
}

setup_cross

if [ "$arch" = amd64 ] && [ -n "$(missing qemu-user)" ]; then
    apt_update
    apt_install qemu-user
fi
