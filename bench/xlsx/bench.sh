#!/bin/sh
# Workbook export benchmark: the 12-column benchmark table exported by
# `rowspill session=... logfile=...` to .xlsx, to .xls and (for reference)
# to CSV, against three peers that write the same rows to .xlsx:
#   lxw        a small C program on libxlsxwriter, constant_memory mode
#              (bench/xlsx/lxw_peer.c, compiled here);
#   xlsxwriter python3-xlsxwriter, constant_memory mode;
#   openpyxl   python3-openpyxl, write-only mode.
# The peers get their rows from freebcp's character output through a pipe
# (fetch and write run side by side, as rowspill's fetch and write do), with
# the same cell types rowspill writes: numbers for the numeric columns, text
# for the rest, no cell for NULL.
# Runs alternately, RUNS times each; prints each run, the medians, the ratios
# and peak resident memory (/usr/bin/time).
# Usage: bench/xlsx/bench.sh [BUILD_DIR] [ROWS] [RUNS]
#        (defaults: build, 1000000, 3; PEERS="lxw xlsxwriter openpyxl" and
#        FORMATS="xlsx xls csv" choose what runs)
# Needs: sqlite3, freebcp, /usr/bin/time, cc, libxlsxwriter-dev,
# python3-xlsxwriter, python3-openpyxl; rowspill and sampleserver built.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
runs=${3:-3}
peers=${PEERS:-lxw xlsxwriter openpyxl}
formats=${FORMATS:-xlsx xls csv}
python=/usr/bin/python3
. "$root/bench/serve-bench-data.sh"
cc -O2 -o "$work/lxw_peer" "$root/bench/xlsx/lxw_peer.c" -lxlsxwriter

session() {  # name, DestType, file, format keys
  cat > "$work/$1.uld" <<SESSION
[Unload]
ConvertType=TableToSelectFile
SourceType=Table
DestType=$2
SourceSchema=dbo
SourceTable=Wide
DestFile=$work/out/$3
Encoding=UTF-8
$4
LoadRowsType=All
ErrorsToAllow=0
$(logon_section)
SESSION
}
session csv Csv wide.csv "DestDelimiter=,
DestQuotedBy=\"
DestQuotedNumber=0
DestHeader=-1
FileType=csv"
session xlsx Excel wide.xlsx "SheetName=Data
SaveType=Replace
RecordLimit=0
ReplaceExistFile=-1"
session xls Excel wide.xls "SheetName=Data
SaveType=Replace
RecordLimit=0
ReplaceExistFile=-1"

sql="select * from Bench.dbo.Wide"
# Data rows of every sheet of an .xlsx (header rows not counted).
count_xlsx() {
  "$python" - "$1" <<'PY'
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
total = 0
for name in z.namelist():
    if re.match(r'xl/worksheets/sheet\d+\.xml$', name):
        rows = 0
        with z.open(name) as f:
            tail = b''
            while True:
                chunk = f.read(1 << 20)
                if not chunk:
                    break
                data = tail + chunk
                rows += data.count(b'<row ')
                tail = data[-4:]
        total += rows - 1
print(total)
PY
}

run_one() {  # label, command...
  label=$1; shift
  rm -f "$work/out/"*
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/cmd.out" 2>&1 || {
    echo "$label failed:"; cat "$work/cmd.out" "$work/run.log" 2>/dev/null; exit 1; }
  read -r secs rss < "$work/time"
  eval "t_$label=\"\${t_$label:-} $secs\""
  eval "m=\${m_$label:-0}"
  [ "$rss" -gt "$m" ] && eval "m_$label=$rss"
  printf '  %-10s %7ss %8s KiB peak\n' "$label" "$secs" "$rss"
}

peer_cmd() {  # peer
  case $1 in
    lxw) echo "\"$work/lxw_peer\" \"$work/out/peer.xlsx\"" ;;
    *) echo "\"$python\" \"$root/bench/xlsx/peer.py\" $1 \"$work/out/peer.xlsx\"" ;;
  esac
}

for run in $(seq "$runs"); do
  echo "run $run:"
  for f in $formats; do
    run_one "$f" "$prog" "session=$work/$f.uld" "logfile=$work/run.log"
    case $f in
      csv) got=$(($(wc -l < "$work/out/wide.csv") - 1)) ;;
      xlsx) got=$(count_xlsx "$work/out/wide.xlsx") ;;
      xls) got=$("$python" -c "import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], on_demand=True); print(sum(b.sheet_by_index(i).nrows - 1 for i in range(b.nsheets)))" "$work/out/wide.xls") ;;
    esac
    [ "$got" = "$rows" ] || { echo "rowspill $f wrote $got rows"; cat "$work/run.log"; exit 1; }
  done
  for p in $peers; do
    rm -f "$work/fifo"; mkfifo "$work/fifo"
    run_one "$p" sh -c "freebcp '$sql' queryout '$work/fifo' -S bench -U bench -P bench -c > '$work/bcp.out' 2>&1 &
      $(peer_cmd "$p") < '$work/fifo'; wait"
    got=$(count_xlsx "$work/out/peer.xlsx")
    [ "$got" = "$rows" ] || { echo "$p wrote $got rows"; cat "$work/bcp.out"; exit 1; }
  done
done

median() { echo $1 | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "medians ($rows rows, 12 columns, $runs runs):"
for l in $formats $peers; do
  eval "v=\${t_$l:-}"; [ -n "$v" ] || continue
  eval "m=\${m_$l:-0}"
  printf '  %-10s %7ss %8s KiB peak\n' "$l" "$(median "$v")" "$m"
done
if [ -n "${t_xlsx:-}" ]; then
  x=$(median "$t_xlsx")
  for l in lxw xlsxwriter openpyxl csv; do
    eval "v=\${t_$l:-}"; [ -n "$v" ] || continue
    echo "  ratio xlsx/$l: $(ratio "$x" "$(median "$v")")"
  done
fi
