#!/bin/sh
# Fuzzes the loading of session files (the session object factory with every
# class registered, logged on to the sample server) with libFuzzer under
# AddressSanitizer and UBSan, for the given number of seconds (default 300).
# Crashing and hanging inputs land in tests/fuzz/crashers/; turn each into a
# case of the session-loading tables in tests/app/SessionLoadingTest.cpp.
# Needs clang; the core is built into build-fuzz/.
set -eu
cd "$(dirname "$0")/.."
secs="${1:-300}"
out=build-fuzz
command -v clang++ >/dev/null 2>&1 || { echo "$0: clang++ is needed (apt-get install clang)" >&2; exit 1; }
mkdir -p tests/fuzz/crashers "$out"
cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link -O1" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -O1" \
  -DROWSPILL_SANITIZE=ON -DROWSPILL_FUZZ=ON -DROWSPILL_BUILD_UI=OFF -DROWSPILL_BUILD_TESTS=OFF >"$out/configure.log"
nice cmake --build "$out" -j2 --target session_fuzz sampleserver >"$out/build.log"

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
scripts/make-demo-data.sh "$work/data" >/dev/null
mkfifo "$work/listen"
"$out/bin/sampleserver" --listen 127.0.0.1:0 --data "$work/data" --login demo:demo >"$work/listen" 2>"$work/server.log" &
server=$!
read -r line <"$work/listen"
port=${line##*:}

# Seeds: the example sessions, each prefixed with the byte that picks its
# extension (0 .uld, 1 .ulq, 2 .uls, 3 .ula).
seeds="$work/seeds"
mkdir -p "$seeds" "$out/corpus-session"
for f in examples/sessions/*; do
  case "$f" in
    *.uld) b='\000' ;; *.ulq) b='\001' ;; *.uls) b='\002' ;; *.ula) b='\003' ;; *) continue ;;
  esac
  { printf "$b"; sed "s/^Port=.*/Port=$port/" "$f"; } >"$seeds/$(basename "$f")"
done

mkdir -p "$work/home/data" "$work/home/config"
XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" ROWSPILL_FUZZ_PORT="$port" \
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$out/bin/session_fuzz" -max_total_time="$secs" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix=tests/fuzz/crashers/ "$out/corpus-session" "$seeds" 2>&1 |
  grep -E '^(#[0-9]+ +DONE|stat::|==[0-9]+==ERROR|SUMMARY|.*(crash|timeout|oom)-)' || true
echo "crashers: $(ls tests/fuzz/crashers | grep -Ec '^(crash|timeout|oom|leak)-' || true)"
