#!/bin/sh
# Database reader drain benchmark: TUniDBReader reading the text of every
# value of a 12-column table, against freebcp queryout of the same table to
# /dev/null, alternately in one run. Prints each run, the medians, the
# ratio reader/freebcp and the peak resident memory of both.
# Usage: bench/source/bench.sh [BUILD_DIR] [ROWS] [RUNS]   (defaults: build, 1000000, 3)
# Needs: sqlite3, freebcp (freetds-bin), /usr/bin/time; the targets
# sampleserver and bench_reader_drain built in BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
runs=${3:-3}
server="$build/bin/sampleserver"
drain="$build/bin/bench_reader_drain"
for f in "$server" "$drain"; do
  [ -x "$f" ] || { echo "build the sampleserver and bench_reader_drain targets first ($f missing)" >&2; exit 1; }
done
. "$root/bench/serve-bench-data.sh"
sql="select * from Bench.dbo.Wide"

bcp_times=""; drain_times=""; bcp_rss=0; drain_rss=0
for run in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$work/bcp.time" \
    freebcp "$sql" queryout /dev/null -S bench -U bench -P bench -c > "$work/bcp.out" 2>&1
  copied=$(sed -n 's/^\([0-9]*\) rows copied.*/\1/p' "$work/bcp.out")
  [ "$copied" = "$rows" ] || { echo "freebcp copied '$copied' rows:"; cat "$work/bcp.out"; exit 1; }
  /usr/bin/time -f "%e %M" -o "$work/drain.time" \
    "$drain" 127.0.0.1 "$port" Bench bench bench "$sql" > "$work/drain.out" 2>&1 ||
    { cat "$work/drain.out"; exit 1; }
  read -r bsecs brss < "$work/bcp.time"
  read -r dsecs drss < "$work/drain.time"
  drained=$(sed -n 's/^\([0-9]*\) rows.*/\1/p' "$work/drain.out")
  [ "$drained" = "$rows" ] || { echo "reader drained '$drained' rows:"; cat "$work/drain.out"; exit 1; }
  echo "run $run: freebcp ${bsecs}s (${brss} KiB peak), reader ${dsecs}s (${drss} KiB peak): $(cat "$work/drain.out")"
  bcp_times="$bcp_times $bsecs"; drain_times="$drain_times $dsecs"
  [ "$brss" -gt "$bcp_rss" ] && bcp_rss=$brss
  [ "$drss" -gt "$drain_rss" ] && drain_rss=$drss
done
median() { echo $1 | tr ' ' '\n' | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
mb=$(median "$bcp_times"); md=$(median "$drain_times")
ratio=$(awk -v a="$md" -v b="$mb" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "median: freebcp ${mb}s, reader ${md}s; ratio reader/freebcp $ratio ($rows rows, 12 columns)"
echo "peak RSS: freebcp ${bcp_rss} KiB, reader ${drain_rss} KiB"
