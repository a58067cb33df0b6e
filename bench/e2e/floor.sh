#!/bin/sh
# rowspill against the client stack's floor (bench_floor: a bare ODBC drain
# through the same driver with block fetch and the same packet size, writing
# nothing) and against freebcp, alternately in one run against one sample
# server, for six sets:
#   wide   WIDE_ROWS rows x 12 columns (make-bench-data.sql)
#   ints   INT_ROWS rows x 1 int column
#   cols   COLS_ROWS rows x 100 columns
#   lobs   LOB_ROWS rows of an nvarchar(max) value of LOB_CHARS characters
#   small  one table of 100 rows x 12 columns
#   many   an all-tables session of TABLES tables of 100 rows (freebcp runs
#          once per table, the floor drains all tables on one logon)
# Prints per set the medians, the ratios rowspill/floor and
# rowspill/freebcp, the peak resident memory, and the logons and requests
# (SQL batches + RPCs) rowspill sent, counted by the sample server.
# Usage: bench/e2e/floor.sh [BUILD_DIR]
# Environment: SETS (default "wide ints cols lobs small many"), RUNS (3),
#   WIDE_ROWS (1000000), INT_ROWS (10000000), COLS_ROWS (200000),
#   LOB_ROWS (10000), LOB_CHARS (100000), TABLES (500), SMALL_REPS (20: the
#   small set's runs per timing), FLOOR_PACKET (the
#   floor's packet size, 32767 as rowspill asks; 0 for the driver's 4096).
# Needs: sqlite3, freebcp (freetds-bin), /usr/bin/time; the targets
# rowspill, sampleserver and bench_floor built in BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
SETS=${SETS:-wide ints cols lobs small many}
RUNS=${RUNS:-3}
WIDE_ROWS=${WIDE_ROWS:-1000000}
INT_ROWS=${INT_ROWS:-10000000}
COLS_ROWS=${COLS_ROWS:-200000}
LOB_ROWS=${LOB_ROWS:-10000}
LOB_CHARS=${LOB_CHARS:-100000}
TABLES=${TABLES:-500}
SMALL_REPS=${SMALL_REPS:-20}
FLOOR_PACKET=${FLOOR_PACKET:-32767}
server="$build/bin/sampleserver"
prog="$build/bin/rowspill"
floor="$build/bin/bench_floor"
for f in "$server" "$prog" "$floor"; do
  [ -x "$f" ] || { echo "build the rowspill, sampleserver and bench_floor targets first ($f missing)" >&2; exit 1; }
done
for tool in sqlite3 freebcp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data/Bench" "$work/data/Small" "$work/data/Many" "$work/out" "$work/home/Rowspill"
has() { case " $SETS " in *" $1 "*) return 0;; esac; return 1; }

echo "building the tables ..."
if has wide; then
  sed "s/WHERE i < 1000000/WHERE i < $WIDE_ROWS/" "$root/bench/sampleserver/make-bench-data.sql" |
    sqlite3 "$work/data/Bench/dbo.sqlite"
fi
if has ints; then
  sqlite3 "$work/data/Bench/dbo.sqlite" <<SQL
CREATE TABLE Ints(id int NOT NULL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $INT_ROWS)
INSERT INTO Ints SELECT i FROM n;
SQL
fi
if has cols; then
  # 100 columns in five kinds: int, nvarchar, decimal, varchar, float.
  decl=""; vals=""
  for c in $(seq 100); do
    case $((c % 5)) in
      1) t="int"; v="i + $c";;
      2) t="nvarchar(30)"; v="'Zoë $c-' || i";;
      3) t="decimal(12,2)"; v="round((i * $c) % 100000 / 100.0, 2)";;
      4) t="varchar(20)"; v="'v$c-' || (i % 1000)";;
      0) t="float"; v="i / ($c + 0.5)";;
    esac
    decl="$decl${decl:+, }c$c $t"; vals="$vals${vals:+, }$v"
  done
  sqlite3 "$work/data/Bench/dbo.sqlite" <<SQL
CREATE TABLE Cols100($decl);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $COLS_ROWS)
INSERT INTO Cols100 SELECT $vals FROM n;
SQL
fi
if has lobs; then
  sqlite3 "$work/data/Bench/dbo.sqlite" <<SQL
CREATE TABLE Lobs(id int NOT NULL, body nvarchar(-1));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $LOB_ROWS)
INSERT INTO Lobs SELECT i, substr('Grüße ✓ ' || i || ' ' || replace(hex(zeroblob($LOB_CHARS / 2 + 1)), '00', 'ab'), 1, $LOB_CHARS) FROM n;
SQL
fi
if has small; then
  sed "s/WHERE i < 1000000/WHERE i < 100/" "$root/bench/sampleserver/make-bench-data.sql" |
    sqlite3 "$work/data/Small/dbo.sqlite"
fi
many_items=$(seq "$TABLES" | awk '{ printf "%sT%04d", (NR > 1 ? "," : ""), $1 }')
if has many; then
  for name in $(echo "$many_items" | tr ',' ' '); do
    cat <<SQL
CREATE TABLE $name(id int NOT NULL PRIMARY KEY, name nvarchar(50), amount decimal(18,2), stamp datetime2(3));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)
INSERT INTO $name SELECT i, 'Name ' || i || ' Zoë', round(i * 1.37, 2), datetime(1600000000 + i * 37, 'unixepoch') FROM n;
SQL
  done | sqlite3 "$work/data/Many/dbo.sqlite"
fi

"$server" --listen 127.0.0.1:0 --data "$work/data" --login bench:bench --stats "$work/stats" ${SERVER_ARGS:-} > "$work/server.out" 2> "${SERVER_LOG:-/dev/null}" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
printf '[bench]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n\tclient charset = UTF-8\n' "$port" > "$work/freetds.conf"
export FREETDSCONF="$work/freetds.conf"
export XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home"
# A larger fetch block, as a user exporting big tables would configure.
printf '[DBRead]\r\nReadBuffer=1000\r\n' > "$work/home/Rowspill/config.ini"

# session FILE CONVERT_TYPE DATABASE: the common part of a CSV export session.
session() {
  cat > "$1" <<SESSION
[Unload]
ConvertType=$2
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
Database=$3
PasswordEncrypted=0
Password=bench
SESSION
}
# table_session NAME DATABASE TABLE
table_session() {
  session "$work/$1.uld" TableToSelectFile "$2"
  sed -i "/^\[Unload\]/a SourceType=Table\nDestType=Csv\nSourceSchema=dbo\nSourceTable=$3\nDestFile=$work/out/$1.csv" "$work/$1.uld"
}

stat_of() { sed -n "s/^$1 //p" "$work/stats" 2>/dev/null || echo 0; }
median() { echo $1 | tr ' ' '\n' | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# Runs per timing: one for the big sets; the small set takes a few
# milliseconds, below /usr/bin/time's resolution of 10 ms, so it is timed
# over SMALL_REPS runs in a row with the nanosecond clock.
reps=1
timed() {  # timed OUTFILE command...: "seconds peak-KiB" into OUTFILE (seconds per run)
  out=$1; shift
  /usr/bin/time -f "%e %M" -o "$out" "$@" > "$work/cmd.out" 2>&1 || { cat "$work/cmd.out"; exit 1; }
  [ "$reps" -gt 1 ] || return 0
  read -r _ peak < "$out"
  start=$(date +%s%N)
  i=0
  while [ "$i" -lt "$reps" ]; do
    "$@" > /dev/null 2>&1 || { echo "a repeated run failed: $*"; exit 1; }
    i=$((i + 1))
  done
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" -v n="$reps" -v m="$peak" 'BEGIN { printf "%.5f %s\n", (b - a) / n / 1e9, m }' > "$out"
}
summary=""

# bench_set NAME ROWS DATABASE TABLE: one table, three programs.
bench_set() {
  name=$1; rows=$2; db=$3; table=$4
  table_session "$name" "$db" "$table"
  sql="select * from $db.dbo.$table"
  ft=""; bt=""; rt=""; frss=0; brss=0; rrss=0; logons=""; requests=""
  for run in $(seq "$RUNS"); do
    timed "$work/floor.time" "$floor" --packet "$FLOOR_PACKET" --server 127.0.0.1 --port "$port" --database "$db" --user bench --password bench "$sql"
    drained=$(sed -n 's/^\([0-9]*\) rows.*/\1/p' "$work/cmd.out")
    [ "$drained" = "$rows" ] || { echo "floor drained '$drained' rows"; exit 1; }
    rm -f "$work/out/"*
    timed "$work/bcp.time" freebcp "$sql" queryout "$work/out/bcp.txt" -S bench -U bench -P bench -c
    copied=$(sed -n 's/^\([0-9]*\) rows copied.*/\1/p' "$work/cmd.out")
    [ "$copied" = "$rows" ] || { echo "freebcp copied '$copied' rows:"; cat "$work/cmd.out"; exit 1; }
    rm -f "$work/out/"* "$work/run.log"
    l0=$(stat_of logins); r0=$(stat_of requests)
    timed "$work/rs.time" "$prog" "session=$work/$name.uld" "logfile=$work/run.log"
    l1=$(stat_of logins); r1=$(stat_of requests)
    # Counted per run: a repeated timing runs the program once more first.
    runs=$((reps > 1 ? reps + 1 : 1))
    l1=$((l0 + (l1 - l0) / runs)); r1=$((r0 + (r1 - r0) / runs))
    lines=$(wc -l < "$work/out/$name.csv")
    [ "$lines" = "$rows" ] || { echo "rowspill wrote '$lines' lines:"; cat "$work/run.log"; exit 1; }
    read -r fs fr < "$work/floor.time"; read -r bs br < "$work/bcp.time"; read -r rs rr < "$work/rs.time"
    echo "$name run $run: floor ${fs}s, freebcp ${bs}s, rowspill ${rs}s ($((l1 - l0)) logons, $((r1 - r0)) requests)"
    ft="$ft $fs"; bt="$bt $bs"; rt="$rt $rs"
    [ "$fr" -gt "$frss" ] && frss=$fr; [ "$br" -gt "$brss" ] && brss=$br; [ "$rr" -gt "$rrss" ] && rrss=$rr
    logons=$((l1 - l0)); requests=$((r1 - r0))
  done
  mf=$(median "$ft"); mb=$(median "$bt"); mr=$(median "$rt")
  line="$name ($rows rows): floor ${mf}s, freebcp ${mb}s, rowspill ${mr}s; rowspill/floor $(ratio "$mr" "$mf"), rowspill/freebcp $(ratio "$mr" "$mb"); peak RSS rowspill $((rrss / 1024)) MB (floor $((frss / 1024)) MB, freebcp $((brss / 1024)) MB); $logons logons, $requests requests"
  echo "$line"
  summary="$summary$line
"
}

has wide && bench_set wide "$WIDE_ROWS" Bench Wide
has ints && bench_set ints "$INT_ROWS" Bench Ints
has cols && bench_set cols "$COLS_ROWS" Bench Cols100
has lobs && bench_set lobs "$LOB_ROWS" Bench Lobs
if has small; then
  reps=$SMALL_REPS
  bench_set small 100 Small Wide
  reps=1
fi

if has many; then
  session "$work/many.ula" TableSetToSelectFileSet Many
  sed -i "/^\[Unload\]/a SourceType=TableSet\nDestType=CsvSet\nSourceSchema=dbo\nShowViews=0\nSelectedItems=$many_items\nDestFolder=$work/out/many" "$work/many.ula"
  ft=""; bt=""; rt=""; rrss=0
  for run in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    echo "$many_items" | tr ',' '\n' | sed 's/^/select * from Many.dbo./' | tr '\n' '\0' |
      xargs -0 "$floor" --packet "$FLOOR_PACKET" --server 127.0.0.1 --port "$port" --database Many --user bench --password bench > "$work/cmd.out"
    end=$(date +%s.%N)
    fs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    drained=$(sed -n 's/^\([0-9]*\) rows.*/\1/p' "$work/cmd.out")
    [ "$drained" = "$((TABLES * 100))" ] || { echo "floor drained '$drained' rows"; exit 1; }
    rm -rf "$work/out/"*
    start=$(date +%s.%N)
    for t in $(echo "$many_items" | tr ',' ' '); do
      freebcp "select * from Many.dbo.$t" queryout "$work/out/$t.txt" -S bench -U bench -P bench -c > "$work/cmd.out" 2>&1 ||
        { cat "$work/cmd.out"; exit 1; }
    done
    end=$(date +%s.%N)
    bs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    rm -rf "$work/out/"* "$work/run.log"
    l0=$(stat_of logins); r0=$(stat_of requests)
    timed "$work/rs.time" "$prog" "session=$work/many.ula" "logfile=$work/run.log"
    l1=$(stat_of logins); r1=$(stat_of requests)
    files=$(ls "$work/out/many" | wc -l)
    [ "$files" = "$TABLES" ] || { echo "rowspill wrote '$files' files:"; tail -20 "$work/run.log"; exit 1; }
    read -r rs rr < "$work/rs.time"
    echo "many run $run: floor ${fs}s, freebcp ${bs}s, rowspill ${rs}s ($((l1 - l0)) logons, $((r1 - r0)) requests)"
    ft="$ft $fs"; bt="$bt $bs"; rt="$rt $rs"
    [ "$rr" -gt "$rrss" ] && rrss=$rr
    logons=$((l1 - l0)); requests=$((r1 - r0))
  done
  mf=$(median "$ft"); mb=$(median "$bt"); mr=$(median "$rt")
  per() { awk -v a="$1" -v n="$TABLES" 'BEGIN { printf "%.1f", a * 1000 / n }'; }
  line="many ($TABLES tables of 100 rows): per table floor $(per "$mf") ms, freebcp $(per "$mb") ms, rowspill $(per "$mr") ms; rowspill/floor $(ratio "$mr" "$mf"), rowspill/freebcp $(ratio "$mr" "$mb"); peak RSS rowspill $((rrss / 1024)) MB; $logons logons, $(awk -v a="$requests" -v n="$TABLES" 'BEGIN { printf "%.2f", a / n }') requests per table"
  echo "$line"
  summary="$summary$line
"
fi
echo
printf '%s' "$summary"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
