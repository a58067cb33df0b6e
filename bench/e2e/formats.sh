#!/bin/sh
# Text-format benchmark: the benchmark table exported by one saved session
# to CSV, XML, JSON and HTML, alternately, three times each, in one run
# against the same sample server. Prints each run, the medians, the time
# ratio of each format to the CSV export (wall time, and CPU time of the
# program, which a loaded machine disturbs less), the peak resident memory
# and the size of each output. CsvGz and CsvZst are the CSV session written
# to "wide.csv.gz" and "wide.csv.zst" (compressed as it goes).
# Usage: bench/e2e/formats.sh [BUILD_DIR] [ROWS]   (defaults: build, 1000000)
#        FORMATS chooses what runs (default "Csv Xml Json Html"; for the
#        compressed outputs FORMATS="Csv CsvGz CsvZst").
# Needs: sqlite3, freebcp (for the shared table script), /usr/bin/time; the
# targets rowspill and sampleserver built in BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
. "$root/bench/serve-bench-data.sh"

# One session; each format changes only the destination type, file and keys.
session() { # name type extension keys
  cat > "$work/$1.uld" <<SESSION
[Unload]
ConvertType=TableToSelectFile
SourceType=Table
DestType=$2
SourceSchema=dbo
SourceTable=Wide
DestFile=$work/out/wide.$3
Encoding=UTF-8
$4
LoadRowsType=All
ErrorsToAllow=0
$(logon_section)
SESSION
}
csvkeys="DestDelimiter=,
DestQuotedBy=\"
DestQuotedNumber=0
DestHeader=0
FileType=csv"
session Csv Csv csv "$csvkeys"
session CsvGz Csv csv.gz "$csvkeys"
session CsvZst Csv csv.zst "$csvkeys"
session Xml Xml xml "FieldNodeType=Child Element"
session Json Json json "JsonFormat=Array With Name"
session Html Html html ""

formats=${FORMATS:-Csv Xml Json Html}
for f in $formats; do eval "times_$f=''; cpus_$f=''; rss_$f=0; size_$f=0"; done
for run in 1 2 3; do
  line="run $run:"
  for f in $formats; do
    rm -f "$work/out/"* "$work/run.log"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$prog" "session=$work/$f.uld" "logfile=$work/run.log" > /dev/null 2>&1
    grep -q "Total Convert Records: $rows" "$work/run.log" || { echo "$f did not write $rows records:"; cat "$work/run.log"; exit 1; }
    read -r secs user sys rss < "$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    eval "times_$f=\"\$times_$f $secs\""
    eval "cpus_$f=\"\$cpus_$f $cpu\""
    eval "[ $rss -gt \$rss_$f ] && rss_$f=$rss" || true
    eval "size_$f=$(cat "$work/out/"wide.* | wc -c)"
    line="$line $f ${secs}s/${cpu}s cpu ($rss KiB)"
  done
  echo "$line"
done
median() { echo $1 | tr ' ' '\n' | sort -n | sed -n 2p; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
csv=$(eval median "\"\$times_Csv\"")
csvcpu=$(eval median "\"\$cpus_Csv\"")
for f in $formats; do
  m=$(eval median "\"\$times_$f\"")
  c=$(eval median "\"\$cpus_$f\"")
  r=$(eval echo "\$rss_$f")
  z=$(eval echo "\$size_$f")
  echo "$f: median ${m}s wall, ${c}s cpu; ratio to CSV $(ratio "$m" "$csv") wall, $(ratio "$c" "$csvcpu") cpu; peak RSS $r KiB; file $z bytes ($rows rows, 12 columns)"
done
