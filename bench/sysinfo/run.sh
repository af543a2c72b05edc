#!/usr/bin/env bash
# Measures the inventory read and the monitor on this machine and prints a
# summary. Needs a build with benchmarks (RelWithDebInfo or Release):
#   bench/sysinfo/run.sh build/default [seconds-for-the-1-Hz-run]
#
# (a) Inventory, whole process: median wall time (hyperfine) and peak memory
#     (/usr/bin/time -v) of `pelora-sysinfo --json`, of a direct reader of the
#     same files, and of neofetch and inxi asked for the same facts.
# (b) One monitor sample: CPU time (Google Benchmark), instructions
#     (callgrind, difference of 1 and 101 samples), and CPU percent of
#     `pelora-sysinfo --samples N --interval 1` over N seconds.
set -euo pipefail
build=${1:?usage: run.sh <build-dir> [seconds]}
seconds=${2:-60}
sysinfo=$build/src/sysinfo/cli/pelora-sysinfo
direct=$build/bench/sysinfo/sysinfo_direct_reader
bench=$build/bench/sysinfo/sysinfo_monitor_sample_bench
loop=$build/bench/sysinfo/sysinfo_monitor_sample_loop
for f in "$sysinfo" "$direct" "$bench" "$loop"; do
  [ -x "$f" ] || { echo "missing $f: build pelora-sysinfo and the sysinfo benchmarks first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== (a) inventory read, whole process"
if diff <("$sysinfo" --json) <("$direct") >"$work/diff.txt"; then
  echo "pelora-sysinfo --json and the direct reader print the same facts"
else
  echo "pelora-sysinfo --json and the direct reader differ:"; cat "$work/diff.txt"
fi
names=(pelora-sysinfo direct-reader neofetch inxi)
commands=("$sysinfo --json" "$direct" "neofetch --stdout" "inxi -c0 -MSCGNED")
hyperfine --warmup 3 --min-runs 20 --style none --export-json "$work/inventory.json" \
  "${commands[@]}" >/dev/null 2>&1
for i in "${!names[@]}"; do
  median=$(jq -r ".results[$i].median * 1000" "$work/inventory.json")
  /usr/bin/time -v ${commands[$i]} >/dev/null 2>"$work/time.txt" || true
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '%-16s median %8.2f ms   peak RSS %7s KiB\n' "${names[$i]}" "$median" "$peak"
done

echo
echo "== (b) one monitor sample"
"$bench" --benchmark_min_time=2 --benchmark_format=json 2>/dev/null >"$work/bench.json"
jq -r '.benchmarks[] | "\(.name): cpu \(.cpu_time | . * 100 | round / 100) \(.time_unit) per sample (\(.iterations) samples)"' "$work/bench.json"

valgrind --tool=callgrind --callgrind-out-file="$work/cg.1" "$loop" 1 >/dev/null 2>&1
valgrind --tool=callgrind --callgrind-out-file="$work/cg.101" "$loop" 101 >/dev/null 2>&1
i1=$(sed -n 's/^summary: //p' "$work/cg.1")
i101=$(sed -n 's/^summary: //p' "$work/cg.101")
echo "callgrind: $(( (i101 - i1) / 100 )) instructions per sample"

# /usr/bin/time reports with 10 ms resolution; the shell's `times` (getrusage,
# 1 ms) gives the figure, for a run that uses only milliseconds of CPU. It
# includes the start of /usr/bin/time itself, so it errs on the high side.
start=$(date +%s.%N)
cpu=$( ( /usr/bin/time -v -o "$work/run.txt" "$sysinfo" --samples "$seconds" --interval 1 >/dev/null; times ) |
  tail -1 | awk '{ split($1, u, "m"); split($2, s, "m"); print 60 * u[1] + u[2] + 60 * s[1] + s[2] }')
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
sed -n 's/^\t//; /User time\|System time\|Elapsed\|Maximum resident/p' "$work/run.txt"
awk -v c="$cpu" -v e="$elapsed" -v n="$seconds" \
  'BEGIN { printf "pelora-sysinfo --samples %d --interval 1: %.3f s CPU in %.2f s = %.4f %% of a core\n", n, c, e, 100 * c / e }'
