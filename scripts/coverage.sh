#!/usr/bin/env bash
# Line and branch coverage of src/ by the whole test suite: an instrumented
# build (VOKRA_COVERAGE=ON, gcc, -O0) in build/coverage, ctest, then gcovr.
# Prints per-file line and branch tables (with the lines of what was missed)
# and the totals; writes build/coverage/coverage.html with annotated sources.
# Branches that only C++ exception handling can take, and those the compiler
# marks unreachable, are left out of the counts. A report, not a gate: it
# never fails on a percentage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/coverage
jobs=$(nproc)

cmake -S . -B "$dir" -DVOKRA_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DVOKRA_COVERAGE=ON >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" -j "$jobs" --output-on-failure >"$dir/ctest.log" 2>&1 || {
    cat "$dir/ctest.log"
    exit 1
}
tail -n 3 "$dir/ctest.log"

gcovr_args=(--root . --object-directory "$dir" --filter 'src/'
            --exclude-throw-branches --exclude-unreachable-branches)
echo "=== lines"
gcovr "${gcovr_args[@]}" --txt
echo "=== branches"
gcovr "${gcovr_args[@]}" --txt --branches
gcovr "${gcovr_args[@]}" --html-details "$dir/coverage.html" --print-summary
echo "annotated sources: $dir/coverage.html"
