#!/usr/bin/env bash
# Long fuzz runs: builds the libFuzzer targets (clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs every target at the same time for
# SECONDS each (default 900), each with FORKS worker processes (default 2)
# that keep going after a finding. Work folder (corpus, findings, logs):
# WORKDIR, default build/fuzz-work; it is kept, so a later run goes on from
# the corpus the last one grew.
#
#   bash scripts/fuzz-long.sh [SECONDS [FORKS [WORKDIR]]]
#
# Prints executions, coverage (cov, ft) and findings per target; exits
# nonzero when any target found something. Every input that made a target
# fail belongs in fuzz/regressions/<target>/ once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
forks=${2:-2}
work=${3:-build/fuzz-work}

bash scripts/setup.sh
# shellcheck source=scripts/fuzz-lib.sh
. scripts/fuzz-lib.sh
fuzz_build
mkdir -p "$work"
work=$(cd "$work" && pwd)

echo "=== fuzzing ${fuzz_targets[*]} for ${seconds}s each, $forks processes each, in $work"
pids=()
for target in "${fuzz_targets[@]}"; do
    fuzz_run "$target" "$work" "$seconds" -fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 \
        -ignore_ooms=1 -use_value_profile=1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
for target in "${fuzz_targets[@]}"; do fuzz_measure "$target" "$work"; done
fuzz_report "$work"
