#!/bin/sh
# Takes the desktop program's screenshots (docs/screenshots/*.png): the
# logon dialog, the main window logged on to the demo database with its
# tree expanded, a query window with a result and with a failing script,
# the start dialog, the format dialog, the batch-file dialog, every page
# of the table-to-file wizard and its run page after a finished export
# (wizard-*.png) and the scheduled-task windows. Runs the program under
# Xvfb against the sample server's demo database, in a throw-away home, so
# nothing of the user's settings shows.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default docs/screenshots)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-"$root/docs/screenshots"}
for tool in xvfb-run sqlite3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is needed (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
# Always built: pictures of an older binary would show windows that are no
# longer there.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target rowspill sampleserver

work=$(mktemp -d /tmp/rowspill-screenshots.XXXXXX)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/data" "$work/home/config" "$work/home/data" "$work/home/Documents/Rowspill" "$out"
./scripts/make-demo-data.sh "$work/data" >/dev/null

fifo="$work/server.out"
mkfifo "$fifo"
build/bin/sampleserver --listen 127.0.0.1:0 --data "$work/data" --login demo:demo >"$fifo" 2>"$work/server.log" &
server=$!
read -r line <"$fifo"
port=${line##*:}
cat "$fifo" >/dev/null &

# The task windows work on a crontab of their own: cron's spool is replaced
# by a folder of the work area in a private mount namespace (root only), so
# the user's real table is never touched. Without it they are left out.
crontab=
if [ "$(id -u)" = 0 ] && command -v crontab >/dev/null 2>&1 && [ -d /var/spool/cron/crontabs ]; then
  mkdir -p "$work/spool" && chmod 1730 "$work/spool"
  printf '%s\n' '#!/bin/sh' \
    "exec unshare -m sh -c 'mount --bind \"\$0\" /var/spool/cron/crontabs && exec crontab \"\$@\"' '$work/spool' \"\$@\"" \
    >"$work/crontab"
  chmod +x "$work/crontab"
  if echo "# probe" | "$work/crontab" - 2>/dev/null && [ -f "$work/spool/root" ]; then
    "$work/crontab" -r
    crontab="$work/crontab"
  fi
fi
[ -n "$crontab" ] || echo "$0: no sandboxed crontab (needs root and unshare); the task windows are left out" >&2

# The example sessions, as a user's saved ones, fill the recent lists.
sessions="$work/home/Documents/Rowspill"
for f in examples/sessions/*; do
  sed "s/^Port=.*/Port=$port/" "$f" >"$sessions/$(basename "$f")"
done

HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
XDG_DOCUMENTS_DIR="$work/home/Documents" \
ROWSPILL_SCREENSHOTS="$out" ROWSPILL_SCREENSHOT_SESSIONS="$sessions" ROWSPILL_SCREENSHOT_CRONTAB="$crontab" \
ROWSPILL_SCREENSHOT_LOGON="server=127.0.0.1;port=$port;database=Demo;username=demo;password=demo;auth=SQL Server Authentication" \
  xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/rowspill

ls -l "$out"
