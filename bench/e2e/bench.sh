#!/bin/sh
# End-to-end export benchmark: `rowspill session=... logfile=...` exporting a
# 12-column table to CSV, against `freebcp queryout -c` of the same query
# into a file, alternately in one run against the same sample server.
# The same table is also exported into a PostgreSQL INSERT script in the
# same run, and its time compared with the CSV export's.
# Prints each run, the medians, the time ratios rowspill/freebcp and
# SQL script/CSV, and the peak resident memory of each.
# Usage: bench/e2e/bench.sh [BUILD_DIR] [ROWS]   (defaults: build, 1000000)
# Needs: sqlite3, freebcp (freetds-bin), /usr/bin/time; the targets rowspill
# and sampleserver built in BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
. "$root/bench/serve-bench-data.sh"

cat > "$work/wide.uld" <<SESSION
[Unload]
ConvertType=TableToSelectFile
SourceType=Table
DestType=Csv
SourceSchema=dbo
SourceTable=Wide
DestFile=$work/out/wide.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestQuotedNumber=0
DestHeader=0
FileType=csv
LoadRowsType=All
ErrorsToAllow=0
$(logon_section)
SESSION
# The same export as an INSERT script for PostgreSQL.
sed -e 's/^DestType=Csv$/DestType=Sql/' -e "s|^DestFile=.*|DestFile=$work/out/wide.sql|" \
  -e 's/^FileType=csv$/DestDBType=PostgreSQL\nDestTable=wide\nDestMode=Insert/' \
  "$work/wide.uld" > "$work/wide-sql.uld"
sql="select * from Bench.dbo.Wide"
mkdir -p "$work/out"

bcp_times=""; rs_times=""; sql_times=""; bcp_rss=0; rs_rss=0; sql_rss=0
for run in 1 2 3; do
  rm -f "$work/out/"*
  /usr/bin/time -f "%e %M" -o "$work/bcp.time" \
    freebcp "$sql" queryout "$work/out/bcp.txt" -S bench -U bench -P bench -c > "$work/bcp.out" 2>&1
  copied=$(sed -n 's/^\([0-9]*\) rows copied.*/\1/p' "$work/bcp.out")
  [ "$copied" = "$rows" ] || { echo "freebcp copied '$copied' rows:"; cat "$work/bcp.out"; exit 1; }
  rm -f "$work/out/"* "$work/run.log"
  /usr/bin/time -f "%e %M" -o "$work/rs.time" \
    "$prog" "session=$work/wide.uld" "logfile=$work/run.log" > /dev/null 2>&1
  lines=$(wc -l < "$work/out/wide.csv")
  [ "$lines" = "$rows" ] || { echo "rowspill wrote '$lines' lines:"; cat "$work/run.log"; exit 1; }
  rm -f "$work/out/"* "$work/run.log"
  /usr/bin/time -f "%e %M" -o "$work/sql.time" \
    "$prog" "session=$work/wide-sql.uld" "logfile=$work/run.log" > /dev/null 2>&1
  # One statement of two lines per row.
  lines=$(grep -c '^  values (' "$work/out/wide.sql" || true)
  [ "$lines" = "$rows" ] || { echo "rowspill wrote '$lines' INSERT statements:"; cat "$work/run.log"; exit 1; }
  read -r bsecs brss < "$work/bcp.time"
  read -r rsecs rrss < "$work/rs.time"
  read -r ssecs srss < "$work/sql.time"
  echo "run $run: freebcp ${bsecs}s (${brss} KiB peak), rowspill CSV ${rsecs}s (${rrss} KiB peak), rowspill SQL ${ssecs}s (${srss} KiB peak)"
  bcp_times="$bcp_times $bsecs"; rs_times="$rs_times $rsecs"; sql_times="$sql_times $ssecs"
  [ "$brss" -gt "$bcp_rss" ] && bcp_rss=$brss
  [ "$rrss" -gt "$rs_rss" ] && rs_rss=$rrss
  [ "$srss" -gt "$sql_rss" ] && sql_rss=$srss
done
median() { echo $1 | tr ' ' '\n' | sort -n | sed -n 2p; }
mb=$(median "$bcp_times"); mr=$(median "$rs_times"); ms=$(median "$sql_times")
ratio=$(awk -v a="$mr" -v b="$mb" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
sratio=$(awk -v a="$ms" -v b="$mr" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "median: freebcp ${mb}s, rowspill ${mr}s; ratio rowspill/freebcp $ratio ($rows rows, 12 columns)"
echo "median: PostgreSQL INSERT script ${ms}s; ratio SQL script/CSV $sratio"
echo "peak RSS: freebcp ${bcp_rss} KiB, rowspill CSV ${rs_rss} KiB, rowspill SQL ${sql_rss} KiB"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
