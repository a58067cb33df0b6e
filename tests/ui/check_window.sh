#!/bin/sh
# Starts the program without arguments on the current X display, waits for
# a top-level window titled "Rowspill", then closes the program.
prog="$1"
"$prog" &
pid=$!
found=1
for _ in $(seq 1 150); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Rowspill": ("rowspill"'; then found=0; break; fi
  sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$found" = 0 ] || echo "no window titled Rowspill appeared" >&2
exit $found
