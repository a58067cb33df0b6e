#!/bin/sh
# Parallel export benchmark: TABLES tables of ROWS rows each, exported by an
# all-tables session into a folder of CSV files (the tables run at once) and
# by a similar-tables session into one CSV file (the coming tables are read
# ahead while one is written), each with parallel=1, 2 and 4, against the
# sample server with --delay-per-packet DELAY (the latency of a remote
# server) and without. Every run's files and log lines (time stamps left
# out) must equal those of the run with parallel=1. Prints each run, the
# medians, the speed-up of each worker count over one worker and the peak
# resident memory.
# Usage: bench/parallel/bench.sh [BUILD_DIR]
# Environment: TABLES (64), ROWS (20000), DELAY (2 ms), RUNS (3).
# Needs: sqlite3, /usr/bin/time; the targets rowspill and sampleserver built.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
TABLES=${TABLES:-64}
ROWS=${ROWS:-20000}
DELAY=${DELAY:-2}
RUNS=${RUNS:-3}
server="$build/bin/sampleserver"
prog="$build/bin/rowspill"
for f in "$server" "$prog"; do
  [ -x "$f" ] || { echo "build the rowspill and sampleserver targets first ($f missing)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null 2>&1 || { echo "sqlite3 is needed" >&2; exit 1; }
work=$(mktemp -d)
pid=""
stop_server() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  pid=""
}
trap 'stop_server; rm -rf "$work"' EXIT
mkdir -p "$work/data/Many" "$work/home/Rowspill" "$work/out"
export XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home"
printf '[DBRead]\r\nReadBuffer=1000\r\n' > "$work/home/Rowspill/config.ini"

echo "building $TABLES tables of $ROWS rows ..."
items=$(seq "$TABLES" | awk '{ printf "%sT%04d", (NR > 1 ? "," : ""), $1 }')
for name in $(echo "$items" | tr ',' ' '); do
  cat <<SQL
CREATE TABLE $name(id int NOT NULL PRIMARY KEY, name nvarchar(50), amount decimal(18,2), stamp datetime2(3));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
INSERT INTO $name SELECT i, 'Name ' || i || ' Zoë', round(i * 1.37, 2), datetime(1600000000 + i * 37, 'unixepoch') FROM n;
SQL
done | sqlite3 "$work/data/Many/dbo.sqlite"

start_server() {
  "$server" --listen 127.0.0.1:0 --data "$work/data" --login bench:bench "$@" > "$work/server.out" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
  # The two sessions differ only in their kind and destination.
  write_session "$work/similar.uls" TableSetToSelectFile Csv "MapColumns=0
DestFile=$work/out/similar/all.csv"
  write_session "$work/many.ula" TableSetToSelectFileSet CsvSet "DestFolder=$work/out/many"
}

# write_session FILE CONVERT_TYPE DEST_TYPE DESTINATION_LINES
write_session() {
  cat > "$1" <<SESSION
[Unload]
ConvertType=$2
SourceType=TableSet
DestType=$3
SourceSchema=dbo
ShowViews=0
SelectedItems=$items
$4
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestQuotedNumber=0
DestHeader=0
FileType=csv
LoadRowsType=All
ErrorsToAllow=0
[SourceDB]
Server=127.0.0.1
Port=$port
Authentication=SQL Server Authentication
Username=bench
Database=Many
PasswordEncrypted=0
Password=bench
SESSION
}

median() { echo $1 | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One series of SESSION (many.ula or similar.uls): parallel=1, 2, 4, RUNS
# times each, interleaved.
series() {
  label=$1
  session=$2
  t1=""; t2=""; t4=""; m1=0; m2=0; m4=0
  for run in $(seq "$RUNS"); do
    for p in 1 2 4; do
      rm -rf "$work/out/many" "$work/out/similar" "$work/run.log"
      mkdir -p "$work/out/similar"
      /usr/bin/time -f "%e %M" -o "$work/rs.time" "$prog" "session=$work/$session" "logfile=$work/run.log" "parallel=$p" \
        > /dev/null 2>&1
      if [ "$session" = many.ula ]; then
        files=$(ls "$work/out/many" | wc -l)
        [ "$files" = "$TABLES" ] || { echo "parallel=$p wrote '$files' files:"; tail -20 "$work/run.log"; exit 1; }
        # The files and the log of every run must be those of one worker.
        (cd "$work/out/many" && cat $(ls) | md5sum) > "$work/files.$p"
      else
        lines=$(wc -l < "$work/out/similar/all.csv")
        [ "$lines" = "$((TABLES * ROWS))" ] || { echo "parallel=$p wrote '$lines' lines:"; tail -20 "$work/run.log"; exit 1; }
        md5sum < "$work/out/similar/all.csv" > "$work/files.$p"
      fi
      cut -c27- "$work/run.log" > "$work/log.$p"
      if [ "$p" != 1 ]; then
        cmp -s "$work/files.1" "$work/files.$p" || { echo "parallel=$p wrote other files than parallel=1"; exit 1; }
        cmp -s "$work/log.1" "$work/log.$p" || { echo "parallel=$p logged otherwise:"; diff "$work/log.1" "$work/log.$p" | head; exit 1; }
      fi
      read -r secs rss < "$work/rs.time"
      echo "$label run $run parallel=$p: ${secs}s (${rss} KiB peak)"
      eval "t$p=\"\$t$p $secs\""
      eval "[ $rss -gt \$m$p ] && m$p=$rss || true"
    done
  done
  a=$(median "$t1"); b=$(median "$t2"); c=$(median "$t4")
  echo "$label median: parallel=1 ${a}s, parallel=2 ${b}s, parallel=4 ${c}s;" \
    "speed-up 2 workers $(awk -v x="$a" -v y="$b" 'BEGIN { printf "%.2f", x / y }')x," \
    "4 workers $(awk -v x="$a" -v y="$c" 'BEGIN { printf "%.2f", x / y }')x"
  echo "$label peak RSS: parallel=1 ${m1} KiB, parallel=2 ${m2} KiB, parallel=4 ${m4} KiB"
}

start_server --delay-per-packet "$DELAY"
series "all tables, delay ${DELAY}ms" many.ula
series "similar tables, delay ${DELAY}ms" similar.uls
stop_server
start_server
series "all tables, no delay" many.ula
series "similar tables, no delay" similar.uls
stop_server
echo "$TABLES tables x $ROWS rows, 4 columns; load: $(cut -d' ' -f1-3 /proc/loadavg)"
