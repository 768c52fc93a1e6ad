#!/bin/sh
# Builds the libFuzzer targets with clang (libclang-rt-14-dev), instrumenting our parsing
# sources and linking the rest of the core library from a normal build.
#   tests/fuzz/sync/build-fuzzers.sh [BUILD_DIR] [OUT_DIR]
# Then, for example:  OUT_DIR/fuzz_multipart -max_total_time=300 -jobs=1 CORPUS_COPY tests/fuzz/sync/corpus/multipart
# Bodies nested beyond the parser's stack need long inputs: fuzz_submit -max_len=400000 …
set -eu
src=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$src/build}
out=${2:-$build/fuzz}
mkdir -p "$out"
[ -f "$build/libhelintong_core.a" ] || { echo "build the project first: $build/libhelintong_core.a" >&2; exit 1; }
cxx=${CXX_FUZZ:-clang++}
flags="-std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I$src/src $(pkg-config --cflags Qt6Core Qt6Gui Qt6Network) -DQT_NO_DEBUG"
libs="$build/libhelintong_core.a $(pkg-config --libs Qt6Core Qt6Gui Qt6Network sqlite3 libcrypto) -lpthread"
protocol="$src/src/sync/sync_protocol.cpp $src/src/sync/table_json.cpp $src/src/sync/peer_json.cpp"
submit="$src/src/sync/sync_submit.cpp $src/src/sync/sync_values.cpp"
# shellcheck disable=SC2086
$cxx $flags -o "$out/fuzz_multipart" "$src/tests/fuzz/sync/fuzz_multipart.cpp" $protocol $libs
# shellcheck disable=SC2086
$cxx $flags -o "$out/fuzz_query" "$src/tests/fuzz/sync/fuzz_query.cpp" $protocol $libs
# shellcheck disable=SC2086
$cxx $flags -o "$out/fuzz_submit" "$src/tests/fuzz/sync/fuzz_submit.cpp" $submit $protocol $libs
echo "fuzzers in $out"
