#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the suite in a
# plain build and again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

# configure_build NAME [CMAKE ARGS...]: a build tree under build/NAME.
configure_build() {
    local name=$1
    shift
    echo "=== build: $name"
    cmake -S . -B "build/$name" -DVOKRA_WERROR=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs" >/dev/null
}

run_suite() {
    echo "=== tests: $1"
    ctest --test-dir "build/$1" --output-on-failure -j "$jobs"
}

stage_plain() {
    configure_build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_suite plain
}

stage_sanitizers() {
    configure_build sanitize -DCMAKE_BUILD_TYPE=Debug -DVOKRA_SANITIZE=address,undefined
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite sanitize
}

stage_plain
stage_sanitizers
echo "=== all tests passed"
