#!/usr/bin/env bash
# Start-up of the app to its first frame, and its memory then. Needs a build of
# `pelora` (RelWithDebInfo or Release for meaningful figures):
#   bench/app/run.sh build/default
#
# Each run starts `pelora` offscreen with the screenshot hook, which grabs the
# window once its first frame is shown and quits: the wall time of the whole
# process (hyperfine) bounds start-up to first frame from above, and its peak
# resident memory (/usr/bin/time -v) is the memory of the first screen. Every
# run gets a runtime directory of its own, so no running instance answers.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
app=$build/src/app/pelora
[ -x "$app" ] || { echo "missing $app: build the target pelora first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
export PELORA_SCREENSHOT="$work/shot.png" PELORA_SCREENSHOT_QUIT=1

hyperfine --warmup 3 --min-runs 20 --style none --export-json "$work/startup.json" "$app" \
  >/dev/null 2>&1
median=$(jq -r '.results[0].median * 1000' "$work/startup.json")
user=$(jq -r '.results[0].user * 1000' "$work/startup.json")
system=$(jq -r '.results[0].system * 1000' "$work/startup.json")
/usr/bin/time -v "$app" >/dev/null 2>"$work/time.txt"
peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
printf 'start-up to first frame and quit: median %.1f ms (user %.1f ms, system %.1f ms)\n' \
  "$median" "$user" "$system"
printf 'peak RSS at the first frame: %s KiB\n' "$peak"
