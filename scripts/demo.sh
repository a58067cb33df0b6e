#!/bin/sh
# Sets up the machine, builds the program and the sample server, serves the
# bundled demo database and runs the example sessions headless: one table,
# one query, similar tables into one file, and every table into a folder.
# Output lands in out/demo/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target rowspill sampleserver

demo="$root/out/demo"
rm -rf "$demo"
mkdir -p "$demo/data" "$demo/sessions" "$demo/output"
./scripts/make-demo-data.sh "$demo/data" >/dev/null

# The sample server on a free loopback port; its first line names the port.
fifo="$demo/server.out"
mkfifo "$fifo"
build/bin/sampleserver --listen 127.0.0.1:0 --data "$demo/data" --login demo:demo >"$fifo" 2>"$demo/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT INT TERM
read -r line <"$fifo"
port=${line##*:}
cat "$fifo" >/dev/null &
echo "sample server listening on 127.0.0.1:$port (database Demo, login demo/demo)"

# The example sessions keep their logon in the "SourceDB" section; only
# the port differs from run to run.
for f in examples/sessions/*; do
  sed "s/^Port=.*/Port=$port/" "$f" >"$demo/sessions/$(basename "$f")"
done

cd "$demo"
for s in sessions/*.ul?; do
  echo "running $s"
  "$root/build/bin/rowspill" "session=$s" "logfile=$demo/rowspill.log"
done

echo
echo "Files written:"
find "$demo/output" -type f | sort | while read -r f; do
  printf '  %s (%s lines)\n' "$f" "$(wc -l <"$f")"
done
echo
echo "Log: $demo/rowspill.log"
grep -E '\[info\]|Total Convert Records|Succeeded|Failed|\[error\]' "$demo/rowspill.log" | sed 's/^\[[^]]*\] /  /' || true
