#!/bin/sh
# Builds the demo database "Demo" (schema dbo) for the sample server into
# the data folder given as the argument: <dir>/Demo/dbo.sqlite. The content
# is fixed (no random values), so every run gives the same rows.
# Usage: scripts/make-demo-data.sh DATA_DIR
set -eu
if [ "$#" -ne 1 ]; then
  echo "usage: $0 DATA_DIR" >&2
  exit 2
fi
command -v sqlite3 >/dev/null 2>&1 || { echo "$0: the sqlite3 command is needed (apt-get install sqlite3)" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1/Demo"
target="$1/Demo/dbo.sqlite"
tmp="$target.tmp.$$"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
sqlite3 -bail "$tmp" < "$root/examples/demo/Demo.dbo.sql"
mv -f "$tmp" "$target"
trap - EXIT
echo "demo database written to $target"
