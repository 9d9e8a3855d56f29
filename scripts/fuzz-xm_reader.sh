#!/usr/bin/env bash
# Fuzzes the XM reader and the MXM writer for FUZZ_SECONDS (default 60),
# seeded with the demo's own song and the game modules of scripts/deps.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$here/build/fuzz"
cmake --preset fuzz -S "$here" >/dev/null
cmake --build "$dir" --target xm_reader_fuzz songc
corpus="$dir/xm_corpus"
mkdir -p "$corpus"
"$dir/songc" "$here/song/quartz-horizon.song" "$corpus/song.xm"
# Small modules of Debian's game-music packages, where installed.
find /usr/share/games -name '*.xm' -size -256k -exec cp {} "$corpus/" \; 2>/dev/null || true
"$dir/xm_reader_fuzz" -seed="${FUZZ_SEED:-1}" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=262144 -rss_limit_mb=4096 \
  -print_final_stats=1 "$corpus"
