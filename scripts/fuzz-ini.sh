#!/bin/sh
# Fuzzes the INI reader with libFuzzer for the given number of seconds
# (default 120). Crashing inputs land in tests/fuzz/crashers/; turn each into
# a case of IniFile.BrokenLinesNeverCrash.
set -eu
cd "$(dirname "$0")/.."
secs="${1:-120}"
out=build-fuzz
mkdir -p "$out" tests/fuzz/corpus tests/fuzz/crashers
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
  src/base/IniFile.cpp src/base/StrUtils.cpp src/base/TextCodec.cpp \
  tests/fuzz/IniFileFuzz.cpp -o "$out/ini_fuzz"
"$out/ini_fuzz" -max_total_time="$secs" -max_len=4096 \
  -artifact_prefix=tests/fuzz/crashers/ "$out/corpus-run" tests/fuzz/corpus 2>&1 | tail -n 5 || true
