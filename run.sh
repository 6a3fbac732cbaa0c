#!/usr/bin/env bash
# Installs what is missing, builds, and plays a game (the bundled demo without arguments).
#   ./run.sh [velmora options] [GAME_DIR]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  cat <<'MSG'
No display is available, so no window can be opened.
Play headless instead (a screenshot and the engine state are written at the end):
  build/velmora --headless --screenshot /tmp/shot.png --dump /tmp/state.json [GAME_DIR]
or in a virtual display:
  xvfb-run -s '-screen 0 1024x768x24' build/velmora [GAME_DIR]
MSG
  exit 1
fi
exec build/velmora "$@"
