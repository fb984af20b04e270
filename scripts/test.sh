#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the suite in a
# plain build (its corpus suites also beside Android's converter names), in a
# build without the platform converter, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread tests under ThreadSanitizer, with
# clang, with unsigned plain char, as a 32-bit x86 build, and as ARM builds
# (aarch64 and armhf with NEON, aarch64 without vectors) under qemu, the
# Android branches of the CMake files in an aarch64 build; the plain
# build's tests also under valgrind and on emulated older processors, and
# the fuzz targets. Stops at the first failure.
#
#   bash scripts/test.sh                 every stage
#   bash scripts/test.sh plain asan ...  the named stages, in the order given
#   bash scripts/test.sh --list          the stage names
#
# The corpus of real playlists comes from $VOKRA_CORPUS (default
# ../shared/corpus); without it, the tests that read it skip, and each suite
# says how many did.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/apt-lib.sh
. scripts/apt-lib.sh

stages=(plain python-package android-converter no-iconv asan tsan clang unsigned-char
        no-detector i386 aarch64 armhf aarch64-portable android-branches valgrind older-processors fuzz)
if [ "${1:-}" = --list ]; then
    printf '%s\n' "${stages[@]}"
    exit 0
fi
for name in "$@"; do
    if ! printf '%s\n' "${stages[@]}" | grep -qxF -- "$name"; then
        echo "test.sh: no stage '$name'; the stages: ${stages[*]}" >&2
        exit 2
    fi
done

if ! bash scripts/setup.sh --check >/dev/null; then
    bash scripts/setup.sh
    echo "=== setup: done in $SECONDS s"
fi

corpus=${VOKRA_CORPUS:-../shared/corpus}
if [ -d "$corpus" ]; then
    VOKRA_CORPUS=$(cd "$corpus" && pwd)
    export VOKRA_CORPUS
else
    echo "=== no corpus at $corpus (set VOKRA_CORPUS): the tests that read it skip"
    export VOKRA_CORPUS=$corpus
fi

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
    report_corpus_skips "build/$1/Testing/Temporary/LastTest.log" "$1"
}

# report_corpus_skips LOG NAME: without the corpus, how many tests of the
# run whose output is LOG skipped for want of it (their skip message).
report_corpus_skips() {
    [ ! -d "$VOKRA_CORPUS" ] || return 0
    echo "=== $2: $(grep -cx 'no corpus' "$1" 2>/dev/null || true) tests skipped: no corpus at $VOKRA_CORPUS"
}

# The plain stage also runs the allocation-failure sweeps under memcheck and
# the Python package's tests.
stage_plain() {
    configure_build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKRA_ALLOC_VALGRIND=ON -DVOKRA_BUILD_PYTHON=ON
    run_suite plain
}

# AddressSanitizer and UndefinedBehaviorSanitizer, given in CFLAGS/CXXFLAGS
# as a fuzzing service gives them: everything built is instrumented, the
# encoding detector's uchardet included.
stage_asan() {
    local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    rm -f build/asan/CMakeCache.txt  # CFLAGS/CXXFLAGS are read on a first configure only
    CFLAGS=$flags CXXFLAGS=$flags configure_build asan -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite asan
}

# ThreadSanitizer over the thread tests alone (parser objects from many
# threads at once); any reported race fails.
stage_tsan() {
    echo "=== build: tsan"
    cmake -S . -B build/tsan -DVOKRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVOKRA_SANITIZE=thread >/dev/null
    cmake --build build/tsan -j "$jobs" --target vokra_thread_tests >/dev/null
    echo "=== tests: tsan"
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build/tsan -R '^threads\.' --output-on-failure -j "$jobs"
    report_corpus_skips build/tsan/Testing/Temporary/LastTest.log tsan
}

# Without the platform converter (as for Android below API level 28): the
# built-in decoders serve the chain and the marks; tests of other encoding
# names skip.
stage_no_iconv() {
    configure_build no-iconv -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKRA_ICONV=OFF
    run_suite no-iconv
}

# The plain build's corpus suites and the "auto" tests beside a converter
# that gives the library only the names Android's knows (a preloaded
# iconv_open); they must pass exactly as with glibc's, each text compared
# with what glibc's converter makes of it in its known encoding.
stage_android_converter() {
    echo "=== tests: corpus with Android's converter names"
    local dir=build/plain bin out
    for bin in vokra_tests vokra_tests_object; do
        out=$(LD_PRELOAD="$PWD/$dir/tests/iconv/libvokra_android_iconv.so" \
              "$dir/tests/$bin" --gtest_filter='*Corpus*:EncodingAuto.*' 2>&1) || { echo "$out"; return 1; }
        grep -q '^android-converter: in force$' <<<"$out" || { echo "$out"; echo "the preload was not in force"; return 1; }
        # The corpus files and "auto"'s fixtures read with the built-in
        # decoders: only the answers without one may be asked for (and fall
        # to the next candidate).
        ! grep -E '^android-converter: refused ' <<<"$out" | grep -vxE 'android-converter: refused (CP1255|CP1258|EUC-TW)' ||
            { echo "the library asked for a name Android lacks"; return 1; }
        echo "$bin: $(grep -E '^\[  PASSED  \]' <<<"$out")"
    done
}

# The second compiler, with warnings as errors like every stage. clang 14
# writes DWARF 5 forms that bookworm's valgrind cannot read, so its debug
# information is DWARF 4 here.
stage_clang() {
    configure_build clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS=-gdwarf-4 -DCMAKE_CXX_FLAGS=-gdwarf-4
    run_suite clang
}

# Unsigned plain char, as on ARM (Android): the byte rules must not change.
# Without the forms chosen at run time either, so that the SSE2 forms that
# machines without AVX2 run are tested on this one too.
stage_unsigned_char() {
    configure_build unsigned-char -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKRA_UNSIGNED_CHAR=ON -DVOKRA_CPU_DISPATCH=OFF
    run_suite unsigned-char
}

# Without the encoding detector: "auto" runs the fixed chain and says so.
# Only the main suite, which holds the decoding and "auto" cases.
stage_no_detector() {
    echo "=== build: no-detector"
    cmake -S . -B build/no-detector -DVOKRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVOKRA_DETECT_ENCODING=OFF >/dev/null
    cmake --build build/no-detector -j "$jobs" --target vokra_tests >/dev/null
    echo "=== tests: no-detector"
    local out
    out=$(build/no-detector/tests/vokra_tests 2>&1) || { echo "$out"; return 1; }
    grep -E '^\[ +(PASSED|SKIPPED|FAILED) +\] [0-9]+ tests?' <<<"$out" || true
    report_corpus_skips <(echo "$out") no-detector
}

# A 32-bit x86 build (size_t of 32 bits, as on 32-bit Android), with the
# multilib compilers and i386 libraries that setup.sh installs on x86-64.
have_i386() {
    [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || return 1
    [ -z "$(missing g++-multilib libgtest-dev:i386 libyyjson-dev:i386 libc6-dbg:i386)" ]
}

stage_i386() {
    if ! have_i386; then
        echo "=== skipped: i386 (no 32-bit compilers and libraries here; see scripts/setup.sh)"
        return 0
    fi
    configure_build i386 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i386-linux-gnu.cmake"
    run_suite i386
}

# ARM cross builds (Android's arm64-v8a and armeabi-v7a), their tests under
# qemu's user-mode emulator: clang 14 for the target with Debian's cross
# binutils and libraries, and the arm64 and armhf packages that setup.sh
# installs on x86-64. The NEON forms of the scans run in the first two; the
# portable forms, which every scan takes with VOKRA_SIMD=OFF, in the third.
# have_cross TRIPLET ARCH: whether the packages of that target are here.
have_cross() {
    [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || return 1
    command -v "qemu-${1%%-*}" >/dev/null || return 1
    [ -z "$(missing clang-14 "binutils-$1" "libstdc++-12-dev-$2-cross" "libc6:$2" "libstdc++6:$2" \
                    "libgtest-dev:$2" "libyyjson-dev:$2")" ]
}

# cross_stage NAME TRIPLET ARCH [CMAKE ARGS...]
cross_stage() {
    local name=$1 triplet=$2 arch=$3
    shift 3
    if ! have_cross "$triplet" "$arch"; then
        echo "=== skipped: $name (no $arch cross packages here; see scripts/setup.sh)"
        return 0
    fi
    configure_build "$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triplet.cmake" "$@"
    run_suite "$name"
}

stage_aarch64() { cross_stage aarch64 aarch64-linux-gnu arm64; }
stage_armhf() { cross_stage armhf arm-linux-gnueabihf armhf; }
stage_aarch64_portable() { cross_stage aarch64-portable aarch64-linux-gnu arm64 -DVOKRA_SIMD=OFF; }

# The Android branches of the CMake files, on this machine, which has no NDK:
# cmake/android-check.cmake gives the aarch64 cross build the variables the
# NDK's toolchain file sets (ANDROID, ABI, API level). Not an NDK build:
# glibc stands in for bionic. The library, the JNI library and the tool at
# API levels 21 and 28, with the sources by path (uchardet's from setup.sh's
# cache, yyjson's at 21, the arm64 package of yyjson at 28); then the app's
# CMake of docs/android.md, and the downloads of sources not given.
stage_android_branches() {
    if ! have_cross aarch64-linux-gnu arm64; then
        echo "=== skipped: android-branches (no arm64 cross packages here; see scripts/setup.sh)"
        return 0
    fi
    local uchardet=/var/cache/vokra/uchardet_0.0.8.orig.tar.xz
    local yyjson=/var/cache/vokra/yyjson_0.10.0+ds.orig.tar.xz
    android_build android-21 21 "converter OFF, encoding detector ON, yyjson built here" \
        -DVOKRA_UCHARDET_SOURCE="$uchardet" -DVOKRA_YYJSON_SOURCE="$yyjson"
    android_build android-28 28 "converter ON, encoding detector ON, yyjson found" \
        -DVOKRA_UCHARDET_SOURCE="$uchardet"
    android_smoke build/android-21 off
    android_smoke build/android-28 on

    echo "=== android-branches: the app's CMake of docs/android.md at 21"
    local app
    app=$(mktemp -d "${TMPDIR:-/tmp}/vokra-android-app.XXXXXX")
    awk '/^## Including it: the app.s CMake/ { f = 1 } f && /^```cmake$/ { c = 1; next }
         c && /^```$/ { exit } c' docs/android.md >"$app/CMakeLists.txt"
    android_configure "$app" "$app/build" 21 "converter OFF, encoding detector ON, yyjson built here" \
        -DVOKRA_ROOT="$PWD" -DANDROID_STL=c++_static \
        -DVOKRA_UCHARDET_SOURCE="$uchardet" -DVOKRA_YYJSON_SOURCE="$yyjson" || { rm -rf "$app"; return 1; }
    cmake --build "$app/build" -j "$jobs" --target vokra_jni >/dev/null || { rm -rf "$app"; return 1; }
    rm -rf "$app"

    echo "=== android-branches: sources not given are downloaded and checked"
    local fetch=build/android-fetch none=(-DVOKRA_UCHARDET_SOURCE=/nonexistent -DCMAKE_DISABLE_FIND_PACKAGE_yyjson=ON
        -DVOKRA_BUILD_TOOLS=OFF -DVOKRA_BUILD_JAVA=OFF -DVOKRA_INSTALL=OFF)
    rm -rf "$fetch"
    # From a mirror the builder names (a folder laid out as a Debian mirror's pool).
    local mirror
    mirror=$(mktemp -d "${TMPDIR:-/tmp}/vokra-mirror.XXXXXX")
    mkdir -p "$mirror/pool/main/u/uchardet" "$mirror/pool/main/y/yyjson"
    ln -s "$uchardet" "$mirror/pool/main/u/uchardet/"
    ln -s "$yyjson" "$mirror/pool/main/y/yyjson/"
    android_configure . "$fetch" 21 "converter OFF, encoding detector ON, yyjson built here" "${none[@]}" \
        -DVOKRA_DEBIAN_MIRROR="file://$mirror/" || { rm -rf "$mirror"; return 1; }
    if ! grep -qF "downloading file://$mirror/pool/main/u/uchardet/" "$fetch.log" ||
        ! grep -qF "downloading file://$mirror/pool/main/y/yyjson/" "$fetch.log"; then
        cat "$fetch.log"; rm -rf "$mirror"; echo "no download from the mirror"; return 1
    fi
    rm -rf "$mirror" "$fetch"
    # A URL of its own.
    android_configure . "$fetch" 21 "converter OFF, encoding detector ON, yyjson built here" "${none[@]}" \
        -DVOKRA_UCHARDET_URL="file://$uchardet" -DVOKRA_YYJSON_URL="file://$yyjson"
    if ! grep -qF "downloading file://$uchardet" "$fetch.log" || ! grep -qF "downloading file://$yyjson" "$fetch.log"; then
        cat "$fetch.log"; echo "no download"; return 1
    fi
    # Neither a mirror nor a URL: yyjson cannot be had.
    android_refused "$fetch" "name a Debian mirror" "${none[@]}"
    # Another tarball than the one expected; a source that cannot be had.
    android_refused "$fetch" "has the SHA-256 $(sha256sum "$yyjson" | cut -d' ' -f1), not e97a60" "${none[@]}" \
        -DVOKRA_UCHARDET_URL="file://$yyjson" -DVOKRA_YYJSON_URL="file://$yyjson"
    rm -rf "$fetch"
    android_configure . "$fetch" 21 "converter OFF, encoding detector OFF, yyjson built here" "${none[@]}" \
        -DVOKRA_UCHARDET_URL=file:///nonexistent/uchardet.tar.xz -DVOKRA_YYJSON_URL="file://$yyjson"
    grep -q '^vokra: no uchardet 0.0.8 source (.*download of file:///nonexistent/uchardet.tar.xz failed' "$fetch.log" ||
        { cat "$fetch.log"; echo "no notice"; return 1; }
    android_refused "$fetch" "the uchardet 0.0.8 source cannot be had" "${none[@]}" -DVOKRA_DETECT_ENCODING=ON \
        -DVOKRA_UCHARDET_URL=file:///nonexistent/uchardet.tar.xz -DVOKRA_YYJSON_URL="file://$yyjson"
    android_refused "$fetch" "Android API level 21 has no iconv" "${none[@]}" -DVOKRA_ICONV=ON
    rm -rf "$fetch" "$fetch.log"
}

# android_configure SOURCE BUILD LEVEL SUMMARY [CMAKE ARGS...]: configures
# BUILD for the API level as a first configure (its objects are kept; the
# log in BUILD.log); its summary line must say SUMMARY.
android_configure() {
    local src=$1 dir=$2 level=$3 summary=$4
    shift 4
    rm -f "$dir/CMakeCache.txt"
    if ! cmake -S "$src" -B "$dir" -DVOKRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/android-check.cmake" -DANDROID_PLATFORM="android-$level" \
            "$@" >"$dir.log" 2>&1; then
        cat "$dir.log"
        return 1
    fi
    grep -qxF -- "-- vokra: $summary" "$dir.log" || { cat "$dir.log"; echo "expected: vokra: $summary"; return 1; }
    echo "$dir (API $level): $summary"
}

# android_refused BUILD TEXT [CMAKE ARGS...]: configuring at level 21 fails,
# saying TEXT.
android_refused() {
    local dir=$1 text=$2
    shift 2
    rm -rf "$dir"
    if cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/android-check.cmake" \
            -DANDROID_PLATFORM=android-21 "$@" >"$dir.log" 2>&1; then
        cat "$dir.log"; echo "configuring did not fail"; return 1
    fi
    # CMake wraps its messages: the text is looked for in the joined lines.
    tr -s ' \n' '  ' <"$dir.log" | grep -qF -- "$text" || { cat "$dir.log"; echo "expected: $text"; return 1; }
    echo "refused: $text"
}

# android_build NAME LEVEL SUMMARY [CMAKE ARGS...]: the library, the JNI
# library and the tool in build/NAME.
android_build() {
    local name=$1 level=$2 summary=$3
    shift 3
    echo "=== build: $name"
    android_configure . "build/$name" "$level" "$summary" -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_JAVA=ON \
        -DVOKRA_INSTALL=OFF "$@"
    cmake --build "build/$name" -j "$jobs" >/dev/null
}

# android_smoke DIR on|off: both shared objects aligned to 16 KB pages; the
# converter linked or not; the tool under qemu with the detector, and a name
# only the converter knows converting or failing.
android_smoke() {
    local dir=$1 converter=$2 so align out
    for so in "$dir/libvokra_engine.so" "$dir/bindings/java/libvokra_jni.so"; do
        align=$(readelf -lW "$so" | awk '$1 == "LOAD" { print $NF }' | sort -u)
        [ "$align" = 0x4000 ] || { echo "$so: LOAD alignment $align, not 0x4000"; return 1; }
    done
    if aarch64-linux-gnu-nm -D --undefined-only "$dir/libvokra_engine.so" | grep -qw iconv_open; then
        [ "$converter" = on ] || { echo "$dir: the library links iconv"; return 1; }
    else
        [ "$converter" = off ] || { echo "$dir: the library does not link iconv"; return 1; }
    fi
    qemu-aarch64 "$dir/tools/vokra" --version | grep -qx 'detector: uchardet 0.0.8' ||
        { echo "$dir: the tool names no detector"; return 1; }
    out=$(qemu-aarch64 "$dir/tools/vokra" --encoding auto tests/data/gbk.m3u)
    grep -qF '"warnings":["encoding: detected GBK"]' <<<"$out" || { echo "$out"; echo "$dir: GBK not detected"; return 1; }
    if out=$(qemu-aarch64 "$dir/tools/vokra" --encoding shift_jis examples/sample.m3u 2>&1); then
        [ "$converter" = on ] || { echo "$out"; echo "$dir: shift_jis converted without a converter"; return 1; }
    elif [ "$converter" = on ] || ! grep -qF 'iconv shift_jis fail' <<<"$out"; then
        echo "$out"; echo "$dir: shift_jis failed"; return 1
    fi
    echo "$dir: 16 KB pages, converter $converter, detector on, the tool runs"
}

# gtest_programs DIR: the test programs of the build tree DIR that run
# whole without arguments, one a line (not the fuzz replays).
gtest_programs() {
    local bin
    while IFS= read -r bin; do
        case $bin in */fuzz_replay/*) continue ;; esac
        "$bin" --gtest_list_tests >/dev/null 2>&1 && echo "$bin"
    done < <(find "$1/tests" -path '*/CMakeFiles' -prune -o -type f -executable -name 'vokra_*' -print | sort)
}

# The plain build's test programs under valgrind memcheck: every GoogleTest
# binary whole (one valgrind process each), and the fuzz replays, in
# parallel. Any memory error or definite leak fails. The allocation sweep
# and the raw-byte streaming tests are left out: they bring their own malloc,
# which valgrind's would replace.
stage_valgrind() {
    echo "=== valgrind: plain"
    local dir=build/plain root=$PWD bin runs=() logs
    logs=$(mktemp -d "${TMPDIR:-/tmp}/vokra-valgrind.XXXXXX")
    while IFS= read -r bin; do
        case $bin in */alloc/*|*/streaming_raw_bytes/*) continue ;; esac
        runs+=("$bin")
    done < <(gtest_programs "$dir")
    for bin in parse detect sequence file objects stream catchup; do
        runs+=("$dir/tests/fuzz_replay/vokra_fuzz_replay $bin $root/fuzz/regressions/$bin --playlists $root/tests/data corpus")
    done
    printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -I{} sh -c '
        log="$1/$(echo "$2" | tr " /" "__").log"
        if valgrind --tool=memcheck --quiet --error-exitcode=99 --leak-check=full \
               --suppressions="$3/tests/valgrind.supp" \
               --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
               $2 >"$log" 2>&1; then
            echo "valgrind ok: $2"
        else
            echo "valgrind FAILED: $2"; cat "$log"; exit 1
        fi' sh "$logs" {} "$root" || { rm -rf "$logs"; return 1; }
    rm -rf "$logs"
}

# The plain build's test programs on emulated x86-64 processors, in
# parallel: Nehalem has SSSE3 but no AVX2, qemu64 neither. Every form chosen
# at run time must then take the older one, and nothing else may use newer
# instructions (they would stop the emulator with SIGILL). The fuzz replays
# and the thread tests stay with the valgrind stage and the native runs.
stage_older_processors() {
    if [ "$(uname -m)" != x86_64 ] || ! command -v qemu-x86_64 >/dev/null; then
        echo "=== skipped: older processors (qemu-x86_64 is not here; see scripts/setup.sh)"
        return 0
    fi
    echo "=== older processors: plain under qemu-x86_64"
    local bin cpu runs=()
    while IFS= read -r bin; do
        case $bin in */threads/*) continue ;; esac
        for cpu in Nehalem qemu64; do runs+=("$cpu $bin"); done
    done < <(gtest_programs build/plain)
    printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L 1 sh -c '
        if log=$(qemu-x86_64 -cpu "$0" "$1" --gtest_brief=1 2>&1); then
            echo "ok on $0: $1"
        else
            echo "FAILED on $0: $1"; echo "$log"; exit 255
        fi'
}

# The Python package as a user installs it: Debian's pip, offline, in a venv
# that sees Debian's nanobind and scikit-build-core, builds and installs
# bindings/python; python -m vokra then prints what the vokra tool prints.
stage_python_package() {
    echo "=== python package: pip install ./bindings/python"
    local venv root=$PWD
    venv=$(mktemp -d "${TMPDIR:-/tmp}/vokra-venv.XXXXXX")
    /usr/bin/python3 -m venv --system-site-packages "$venv"
    "$venv/bin/python" -m pip install -q --no-build-isolation --no-index ./bindings/python
    (cd "$venv" && bin/python -m vokra "$root/examples/sample.m3u") >"$venv/package.json"
    build/plain/tools/vokra examples/sample.m3u >"$venv/tool.json"
    cmp "$venv/package.json" "$venv/tool.json"
    rm -rf "$venv"
}

# The libFuzzer targets (clang 14, ASan and UBSan), each for a short bounded
# time, all at once, seeded from the saved regressions and the corpus; any
# finding fails the stage. Long runs: scripts/fuzz-long.sh.
stage_fuzz() {
    echo "=== build: fuzz"
    # shellcheck source=scripts/fuzz-lib.sh
    . scripts/fuzz-lib.sh
    fuzz_build
    local work target pid pids=() failed=0
    work=$(mktemp -d "${TMPDIR:-/tmp}/vokra-fuzz.XXXXXX")
    echo "=== fuzz: ${fuzz_targets[*]}, ${VOKRA_FUZZ_SECONDS:-20}s each"
    for target in "${fuzz_targets[@]}"; do
        fuzz_run "$target" "$work" "${VOKRA_FUZZ_SECONDS:-20}" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    fuzz_report "$work" || failed=1
    if [ "$failed" -ne 0 ]; then
        echo "fuzz: findings or failures; logs and inputs kept in $work" >&2
        return 1
    fi
    rm -rf "$work"
}

# The stages that read the plain build's programs build it first when it is
# not there.
need_plain() { [ -f build/plain/CMakeCache.txt ] && [ -x build/plain/tools/vokra ] || stage_plain; }

minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

[ "$#" -gt 0 ] || set -- "${stages[@]}"
for name in "$@"; do
    started=$SECONDS
    case $name in
        python-package|android-converter|valgrind|older-processors) need_plain ;;
    esac
    "stage_${name//-/_}"
    echo "=== $name: passed in $(minutes $((SECONDS - started)))"
done
echo "=== all tests passed: $* ($(minutes "$SECONDS"), setup included)"
