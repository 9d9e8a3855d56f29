#!/usr/bin/env bash
# Fuzzes the module check, the loader and the sequencer for a bounded time.
#   scripts/fuzz-player.sh [SECONDS]   (default $FUZZ_SECONDS, else 60)
# Builds with clang into build/fuzz-player/, writes the seed corpus, then
# runs libFuzzer on a working corpus in build/fuzz-player/mxm-corpus. Crashes
# land there as crash-* files.
set -euo pipefail
seconds="${1:-${FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz-player"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHORIZON_FUZZ=ON -DHORIZON_SANITIZE=ON -DHORIZON_TESTS=OFF -DHORIZON_BENCH=OFF >/dev/null
ninja -C "$build" -j4 mxm_load_fuzz mxm_seed_corpus

mkdir -p "$build/mxm-seeds" "$build/mxm-corpus"
"$build/mxm_seed_corpus" "$build/mxm-seeds"
cd "$build"
./mxm_load_fuzz -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  mxm-corpus mxm-seeds
