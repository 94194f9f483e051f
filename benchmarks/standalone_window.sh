#!/usr/bin/env bash
# What the Standalone's open window costs, measured from outside as a user's
# system monitor sees it: the built Standalone started on an Xvfb screen of
# its own with a fresh home (so at its defaults, nothing touched), then the CPU
# time of its process (every thread) over a stretch of wall time, as a share
# of one core. (JUCE 7 takes a Standalone's display scale on Linux only from a
# RandR output inside a window manager's work area, which Xvfb alone has not:
# the window at scale 2 is measured by window_benchmark, scaled by its host.)
set -euo pipefail

usage() {
    cat <<EOF
Usage: $0 [--seconds S] [--runs N] [STANDALONE]
Starts the Standalone N times (3) on a new Xvfb screen, waits for its window
to settle, and prints its process's share of one core over S seconds (20),
then the median. STANDALONE defaults to the release build's.
EOF
}

seconds=20 runs=3
standalone="$(cd "$(dirname "$0")/.." && pwd)/build/release/QuillMere_artefacts/Release/Standalone/QuillMere"
inside=false
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=${2:?}; shift 2 ;;
        --runs) runs=${2:?}; shift 2 ;;
        --inside-xvfb) inside=true; shift ;;
        -h|--help) usage; exit 0 ;;
        -*) echo "$0: unknown option '$1'" >&2; usage >&2; exit 2 ;;
        *) standalone=$1; shift ;;
    esac
done
[[ $seconds =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "$0: --seconds and --runs take whole numbers" >&2; exit 2; }
[ -x "$standalone" ] || { echo "$0: no Standalone at $standalone (build the release preset first)" >&2; exit 1; }

if ! $inside; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-xvfb --seconds "$seconds" --runs "$runs" "$standalone"
fi

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

results=()
for run in $(seq "$runs"); do
    home=$(mktemp -d)
    HOME=$home "$standalone" >/dev/null 2>&1 &
    pid=$!
    sleep 3 # open, and the animation's smoothing settled
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    percent=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
    echo "standalone run $run: cpu_percent=$percent"
    results+=("$percent")
done
median=$(printf '%s\n' "${results[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "standalone median: cpu_percent=$median"
