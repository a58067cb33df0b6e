#!/bin/sh
# Benchmark of the sample server: freebcp queryout of a 1,000,000-row,
# 12-column table into /dev/null, three runs, median rows per second.
# Usage: bench/sampleserver/bench.sh [BUILD_DIR]   (default: build)
# Needs: sqlite3, freebcp (freetds-bin), /usr/bin/time.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server="$build/bin/sampleserver"
[ -x "$server" ] || { echo "build the sampleserver target first ($server missing)" >&2; exit 1; }
rows=1000000
. "$root/bench/serve-bench-data.sh"

# CPU seconds (user + system) the server has used so far.
server_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$pid/stat"
}

results=""
capacity=""
for run in 1 2 3; do
  cpu0=$(server_cpu)
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/client.time" \
    freebcp "select * from Bench.dbo.Wide" queryout /dev/null -S bench -U bench -P bench -c -b 100000 > "$work/bcp.out" 2>&1
  end=$(date +%s.%N)
  cpu1=$(server_cpu)
  server_secs=$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN { printf "%.2f", b - a }')
  client_secs=$(awk '{ printf "%.2f", $1 + $2 }' "$work/client.time")
  cap=$(awk -v r="$rows" -v s="$server_secs" 'BEGIN { printf "%d", (s > 0 ? r / s : 0) }')
  capacity="$capacity $cap"
  copied=$(sed -n 's/^\([0-9]*\) rows copied.*/\1/p' "$work/bcp.out")
  [ "$copied" = "$rows" ] || { echo "freebcp copied '$copied' rows:"; cat "$work/bcp.out"; exit 1; }
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  rate=$(awk -v r="$rows" -v s="$secs" 'BEGIN { printf "%d", r / s }')
  echo "run $run: $secs s wall, $rate rows/s; server CPU ${server_secs}s ($cap rows per server CPU-second), freebcp CPU ${client_secs}s"
  results="$results $rate"
done
median=$(echo $results | tr ' ' '\n' | sort -n | sed -n 2p)
median_cap=$(echo $capacity | tr ' ' '\n' | sort -n | sed -n 2p)
echo "median: $median rows/s end to end (freebcp queryout, 12 columns, $rows rows)"
echo "median: $median_cap rows per server CPU-second (what one core of the server sustains)"
