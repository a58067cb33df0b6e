# Sourced by the benchmark scripts: builds the ROWS-row, 12-column table of
# make-bench-data.sql in a fresh work folder and serves it with the sample
# server on a free loopback port, with a FreeTDS configuration "bench" for
# freebcp. Expects root, build and rows set; sets work, pid, port and
# exports FREETDSCONF; stops the server and removes the folder on exit.
# Also gives rowspill (prog) its own folders in the work folder with the
# larger fetch block a user exporting big tables would configure, an empty
# "$work/out", and `logon_section`, the [SourceDB] part of a session.
server="$build/bin/sampleserver"
prog="$build/bin/rowspill"
for f in "$server" "$prog"; do
  [ -x "$f" ] || { echo "build the rowspill and sampleserver targets first ($f missing)" >&2; exit 1; }
done
for tool in sqlite3 freebcp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
pid=""
stop_bench_server() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap stop_bench_server EXIT
mkdir -p "$work/data/Bench"
echo "building the $rows-row table ..."
sed "s/WHERE i < 1000000/WHERE i < $rows/" "$root/bench/sampleserver/make-bench-data.sql" |
  sqlite3 "$work/data/Bench/dbo.sqlite"
"$server" --listen 127.0.0.1:0 --data "$work/data" --login bench:bench > "$work/server.out" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
printf '[bench]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n\tclient charset = UTF-8\n' "$port" > "$work/freetds.conf"
export FREETDSCONF="$work/freetds.conf"
export XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home"
mkdir -p "$work/home/Rowspill" "$work/out"
printf '[DBRead]\r\nReadBuffer=1000\r\n' > "$work/home/Rowspill/config.ini"

logon_section() {
  printf '[SourceDB]\nServer=127.0.0.1\nPort=%s\nAuthentication=SQL Server Authentication\nUsername=bench\nDatabase=Bench\nPasswordEncrypted=0\nPassword=bench\n' "$port"
}
