#!/usr/bin/env bash
# The node build of horizon against the native one: for each case both run
# headless, and every presented frame (its raw picture), the WAV bytes, the
# frame log, the console output and the exit code must be the same.
# Usage: tests/web/node_show_test.sh NATIVE_HORIZON NODE_HORIZON_JS DATA_DIR
set -euo pipefail
native="$1" nodejs="$2" data="$3"
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | options
cases=(
  "whole show|--data $data"
  "slow PC, small card, banked VESA, Escape|--data $data --frame-cost 9 --gus-memory 256 --video-card banked --escape-at 12"
  "no sound card|--data $data --no-gus --escape-at 3"
  "missing data file|--data $work/empty"
)
mkdir -p "$work/empty"

run() {  # which (native|node), out folder, options...
  local which="$1" out="$2"; shift 2
  mkdir -p "$out/frames"
  local rc=0
  if [ "$which" = native ]; then
    "$native" --headless "$@" --dump-frames "$out/frames" --wav "$out/sound.wav" \
      --log-frames "$out/frames.log" >"$out/console" 2>&1 || rc=$?
  else
    node "$nodejs" --headless "$@" --dump-frames "$out/frames" --wav "$out/sound.wav" \
      --log-frames "$out/frames.log" >"$out/console" 2>&1 || rc=$?
  fi
  echo "$rc" >"$out/rc"
  # Frame hashes instead of the frames themselves: the whole show is 1.7 GB of them.
  (cd "$out/frames" && find . -name '*.rgb565' -print0 | sort -z | xargs -0r sha256sum) >"$out/hashes"
  rm -rf "$out/frames"
}

failed=0
for c in "${cases[@]}"; do
  name="${c%%|*}" opts="${c#*|}"
  # shellcheck disable=SC2086
  run native "$work/native" $opts
  # shellcheck disable=SC2086
  run node "$work/node" $opts
  bad=()
  for f in rc hashes console; do cmp -s "$work/native/$f" "$work/node/$f" || bad+=("$f"); done
  for f in sound.wav frames.log; do
    if [ -e "$work/native/$f" ] || [ -e "$work/node/$f" ]; then
      cmp -s "$work/native/$f" "$work/node/$f" || bad+=("$f")
    fi
  done
  frames=$(wc -l <"$work/native/hashes")
  if [ ${#bad[@]} -eq 0 ]; then
    echo "ok   $name: $frames frames, exit code $(cat "$work/native/rc")"
  else
    echo "FAIL $name: ${bad[*]} differ (native $frames frames, node $(wc -l <"$work/node/hashes"))"
    diff "$work/native/hashes" "$work/node/hashes" | head -3 || true
    failed=1
  fi
  rm -rf "$work/native" "$work/node"
done
exit "$failed"
