#!/usr/bin/env bash
# Runs the README's two commands as a new user would: each alone, in a
# pristine root of this machine's Debian release (debootstrap minbase with git
# and ca-certificates, and the machine's apt sources), on a fresh clone of the
# commit under test with ../shared beside it as CI has it. Both run at once;
# fails when either fails, with the last lines of its log. Needs root.
#
#   bash scripts/fresh-machine.sh [example|test ...]   (default: both)
#
# Settings (environment):
#   VOKRA_FRESH_CACHE    where the pristine base is kept, rebuilt when older
#                        than a week (default /var/cache/vokra/fresh-machine)
#   VOKRA_FRESH_WORK     where the roots are laid out (default /var/tmp)
#   VOKRA_FRESH_TIMEOUT  time allowed to each command (default 85m)
#   VOKRA_FRESH_CPUS     CPU list both commands are pinned to, e.g. 0,1
#   VOKRA_FRESH_KEEP     1: keep the logs (their folder is printed)
#   VOKRA_SHARED         the shared folder (default ../shared)
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
# shellcheck source=scripts/apt-lib.sh
. scripts/apt-lib.sh

# What each README command is; they are the README's first code block.
declare -A commands=([example]="bash scripts/example.sh" [test]="bash scripts/test.sh")
names=("$@")
[ "${#names[@]}" -gt 0 ] || names=(example test)
for name in "${names[@]}"; do
    [ -n "${commands[$name]:-}" ] || { echo "fresh-machine: no command '$name' (example, test)" >&2; exit 2; }
    grep -qF "${commands[$name]}" README.md ||
        { echo "fresh-machine: the README does not give '${commands[$name]}'" >&2; exit 1; }
done

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-machine: needs root (debootstrap, chroot, mounts)" >&2
    exit 1
fi

cache=${VOKRA_FRESH_CACHE:-/var/cache/vokra/fresh-machine}
timeout=${VOKRA_FRESH_TIMEOUT:-85m}
shared=${VOKRA_SHARED:-../shared}
codename=$(debian_codename)
commit=$(git rev-parse HEAD)
[ -d "$shared" ] || { echo "fresh-machine: no shared folder at $shared" >&2; exit 1; }
[ -n "$codename" ] || { echo "fresh-machine: no Debian release named in /etc/os-release" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "fresh-machine: uncommitted changes are not tested; testing $commit"
fi

# --- cleaning up on every way out ------------------------------------------
work=$(mktemp -d "${VOKRA_FRESH_WORK:-/var/tmp}/vokra-fresh.XXXXXX")
pids=()
cleanup() {
    local status=$? pid dir proc
    trap - EXIT INT TERM HUP
    for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    # Whatever still runs inside a root (a daemon a build left behind) ends too.
    for dir in "$work"/*/root; do
        [ -d "$dir" ] || continue
        for proc in /proc/[0-9]*; do
            [ "$(readlink "$proc/root" 2>/dev/null)" = "$dir" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
        done
        unmount_all "$dir"
    done
    if [ "${VOKRA_FRESH_KEEP:-0}" = 1 ]; then
        find "$work" -mindepth 2 -maxdepth 2 -name root -exec rm -rf --one-file-system {} +
        echo "fresh-machine: logs kept in $work"
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# unmount_all ROOT: every mount at or below ROOT, deepest first.
unmount_all() {
    local m
    while read -r m; do
        umount -l "$m" 2>/dev/null || true
    done < <(awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
}

# --- the pristine base ------------------------------------------------------
# Made once and kept (the folder base/, with a stamp when complete), under a
# lock so that runs at once share it.
base=$cache/$codename
make_base() {
    local mirror tmp f
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { echo "fresh-machine: no Debian mirror found in the apt sources" >&2; return 1; }
    if [ -n "$(missing debootstrap)" ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
    fi
    echo "fresh-machine: making a pristine $codename root in $base"
    rm -rf --one-file-system "$base"
    tmp=$base.new
    rm -rf --one-file-system "$tmp"
    mkdir -p "$cache"
    debootstrap --variant=minbase --include=git,ca-certificates "$codename" "$tmp" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        unmount_all "$tmp"
        return 1
    }
    # The machine's apt sources (without those this project's setup adds), and
    # the keyrings they name.
    rm -f "$tmp/etc/apt/sources.list"
    while IFS= read -r f; do
        cp "$f" "$tmp$f"
    done < <(machine_apt_sources)
    while IFS= read -r f; do
        [ -f "$f" ] && [ ! -e "$tmp$f" ] && { mkdir -p "$tmp${f%/*}"; cp "$f" "$tmp$f"; }
    done < <(machine_apt_sources | xargs -r grep -ohE '(Signed-By:|signed-by=)[[:space:]]*/[^] ]+' |
             sed -E 's/^(Signed-By:|signed-by=)[[:space:]]*//' | sort -u)
    mv "$tmp" "$base"
    date +%s >"$base.stamp"
}
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ ! -f "$base.stamp" ] || [ -n "$(find "$base.stamp" -mtime +7)" ]; then
    make_base
fi
flock -u 9

# --- one command in a root of its own ---------------------------------------
# Inside each root the clone lies as CI lays it: a folder with the shared
# folder beside it.
clone_in_root=/srv/vokra/vokra_engine  # inside the root, with ../shared beside it
shared_in_root=${clone_in_root%/*}/shared

# prepare NAME: WORK/NAME/root, a copy of the base with a clone of the commit
# and the shared folder beside it, and the mounts a machine has.
prepare() {
    local dir=$work/$1 r
    r=$dir/root
    mkdir -p "$dir"
    cp -a "$base" "$r"
    cp /etc/resolv.conf "$r/etc/resolv.conf"
    mkdir -p "$r${clone_in_root%/*}"
    git clone -q --no-local "$root_dir" "$r$clone_in_root"
    git -C "$r$clone_in_root" checkout -q --detach "$commit"
    cp -r "$shared" "$r$shared_in_root"
    chmod -R a-w "$r$shared_in_root"
    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    mount --rbind /dev "$r/dev"
    mount --make-rslave "$r/dev"
    mount -t tmpfs tmpfs "$r/tmp"
}

# run NAME: the command alone, as root with CI's kind of environment, logged
# in WORK/NAME/log; its status and time in WORK/NAME/status and seconds.
run() {
    local name=$1 r=$work/$1/root start pin=()
    [ -z "${VOKRA_FRESH_CPUS:-}" ] || pin=(taskset -c "$VOKRA_FRESH_CPUS")
    start=$SECONDS
    set +e
    "${pin[@]}" timeout --kill-after=60 "$timeout" \
        chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd $clone_in_root && ${commands[$name]}" </dev/null >"$work/$name/log" 2>&1
    echo $? >"$work/$name/status"
    echo $((SECONDS - start)) >"$work/$name/seconds"
}

# The tool that example.sh built has the encoding detector ("auto"), as the
# README says it does; prints what is wrong, if anything.
check_example() {
    local r=$work/example/root tool=$clone_in_root/build/example/tools/vokra
    chroot "$r" "$tool" --version 2>&1 | grep -q '^detector: uchardet' ||
        { echo "the tool was built without the encoding detector"; return; }
    chroot "$r" "$tool" --encoding auto "$clone_in_root/examples/sample.m3u" >/dev/null 2>&1 ||
        echo "vokra --encoding auto failed"
}

for name in "${names[@]}"; do
    prepare "$name"
done
echo "fresh-machine: $commit, ${names[*]}, in pristine $codename roots${VOKRA_FRESH_CPUS:+ on CPUs $VOKRA_FRESH_CPUS}"
set -m  # each command in a process group of its own, so that a signal ends it whole
for name in "${names[@]}"; do
    run "$name" &
    pids+=($!)
done
set +m
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()

# --- the verdict -------------------------------------------------------------
failed=0
for name in "${names[@]}"; do
    status=$(cat "$work/$name/status" 2>/dev/null || echo 1)
    seconds=$(cat "$work/$name/seconds" 2>/dev/null || echo 0)
    log=$work/$name/log
    verdict=ok
    [ "$status" -eq 0 ] || verdict="FAILED (exit $status$([ "$status" -eq 124 ] && echo ", timed out after $timeout"))"
    # In a root with the shared folder beside the clone, no test may skip
    # for want of the corpus.
    if [ "$name" = test ] && [ "$status" -eq 0 ] && grep -q 'tests skipped: no corpus\|^=== no corpus at' "$log"; then
        verdict="FAILED (the corpus tests skipped)"
    fi
    if [ "$name" = example ] && [ "$status" -eq 0 ]; then
        problem=$(check_example)
        [ -z "$problem" ] || verdict="FAILED ($problem)"
    fi
    echo "=== ${commands[$name]}: $verdict in $((seconds / 60)) min $((seconds % 60)) s"
    if [ "$verdict" != ok ]; then
        failed=1
        tail -n 60 "$log" | sed 's/^/    /'
    elif [ "$name" = test ]; then
        # The stages and the test runners' closing lines.
        grep -E '^=== |tests passed|^\[  PASSED  \]|^[0-9]+ passed' "$log" | sed 's/^/    /'
    else
        tail -n 5 "$log" | sed 's/^/    /'
    fi
done
if [ "$failed" -eq 0 ]; then
    echo "fresh-machine: ${#names[@]} passed, 0 failed"
else
    echo "fresh-machine: a README command failed on a new machine" >&2
fi
exit "$failed"
