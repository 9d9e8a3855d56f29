#!/usr/bin/env bash
# Fuzzes the module check, the loader and the sequencer for a bounded time.
#   scripts/fuzz-player.sh [SECONDS]   (default $FUZZ_SECONDS, else 60)
# Builds with clang into build/fuzz-player/, writes the seed corpus (songs
# made for it, and the XM modules of Debian's game packages cut small and
# converted), then runs libFuzzer on a working corpus in
# build/fuzz-player/mxm-corpus. Crashes land there as crash-* files.
set -euo pipefail
seconds="${1:-${FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz-player"

cmake --preset fuzz-player -S "$root" >/dev/null
ninja -C "$build" -j4 mxm_load_fuzz mxm_seed_corpus fuzz_seeds

mkdir -p "$build/mxm-seeds" "$build/mxm-corpus"
"$build/mxm_seed_corpus" "$build/mxm-seeds"
rm -rf "$build/mxm-real"
mapfile -t modules < <(find /usr/share/games -name '*.xm' 2>/dev/null | sort)
if [ "${#modules[@]}" -gt 0 ]; then
  "$build/fuzz_seeds" "$build/mxm-real" "${modules[@]}" >/dev/null
  cp "$build"/mxm-real/player/*.mxm "$build/mxm-seeds/"
fi
cd "$build"
./mxm_load_fuzz -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  mxm-corpus mxm-seeds
