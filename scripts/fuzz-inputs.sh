#!/usr/bin/env bash
# Fuzzes the program's outside inputs side by side for a bounded time:
#   card_play   a module played through the card at port 240h (256, 512 or
#               1024 KB, any start order)
#   card_fit    mxmtool convert --fit
#   archive     the data archive appended to the program file
#   frame_log   the frame log that --replay-clock follows
#   ultrasnd    the ULTRASND value, as the host and the demo read it
#   command_line  horizon's command line (its main, with the show's run
#               replaced by a check of the numbers parsed)
#   scripts/fuzz-inputs.sh [SECONDS]   (default $FUZZ_SECONDS, else 60; each
#                                       target runs that long, all at once)
# Builds with clang into build/fuzz-player/ (the player fuzzer's build), cuts
# the XM modules of Debian's game packages into small seeds, then runs each
# target on its working corpus in build/fuzz-player/inputs/. A finding lands
# there as TARGET-crash-* (or -leak-, -timeout-), and the script fails.
# The frame-log seeds (fuzz/seeds/*.jsonl) are a --log-frames run of the
# show cut to its first frames and those around each part's start, renumbered;
# as HORIZON.EXE /LOG writes them (CRLF), and without the later crc field.
set -euo pipefail
seconds="${1:-${FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz-player"
work="$build/inputs"
targets=(card_play card_fit archive frame_log ultrasnd command_line)

cmake --preset fuzz-player -S "$root" >/dev/null
ninja -C "$build" -j "$(nproc)" fuzz_seeds "${targets[@]/%/_fuzz}"

rm -rf "$work/seeds"
mkdir -p "$work/seeds/frame_log"
mapfile -t modules < <(find /usr/share/games -name '*.xm' 2>/dev/null | sort)
if [ "${#modules[@]}" -eq 0 ]; then
  echo "fuzz-inputs: no XM modules under /usr/share/games (scripts/deps.sh test installs them)" >&2
  exit 1
fi
"$build/fuzz_seeds" "$work/seeds" "${modules[@]}"
cp "$root"/fuzz/seeds/*.jsonl "$work/seeds/frame_log/"
declare -A seeds=([card_play]=card [card_fit]=fit [archive]=archive [frame_log]=frame_log [ultrasnd]=ultrasnd
  [command_line]=command_line)
# The longest seed is about 14 KB; room to grow beyond it.
declare -A max_len=([card_play]=32768 [card_fit]=32768 [archive]=32768 [frame_log]=16384 [ultrasnd]=512
  [command_line]=512)
# The command line's usage errors and --help go to the closed standard output and error.
declare -A extra=([command_line]=-close_fd_mask=3)

declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work/$t-corpus" "$work/$t-scratch"
  # Each in a scratch folder of its own: whatever a target writes stays there.
  (cd "$work/$t-scratch" && exec "$build/${t}_fuzz" ${extra[$t]:-} -seed="${FUZZ_SEED:-1}" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t-" \
    "$work/$t-corpus" "$work/seeds/${seeds[$t]}") >"$work/$t.log" 2>&1 &
  pids[$t]=$!
done
failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    echo "fuzz-inputs: $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$') inputs, no finding"
  else
    echo "fuzz-inputs: $t FAILED; its log: $work/$t.log" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$work/$t.log" >&2 || tail -n 20 "$work/$t.log" >&2
    failed=1
  fi
done
exit "$failed"
