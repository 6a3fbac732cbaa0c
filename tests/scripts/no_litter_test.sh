#!/usr/bin/env bash
# Nothing the tests or the README's commands do writes into the source tree: the scenario games are
# played and the bundled demo is played as the README shows (no --save-dir), then no file of the
# tree outside the build folders may be newer than the start.
# Arguments: the source folder, the unit-test program, the engine.
set -euo pipefail
src=$1 tests=$2 engine=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/start"
sleep 0.01

"$tests" --gtest_filter='Games/Scenario.*' --gtest_brief=1 > "$work/scenarios.log" 2>&1 ||
  { cat "$work/scenarios.log"; echo "FAIL: the scenario games"; exit 1; }
printf 'click 250 310\nclick\nclick\n' > "$work/input.txt"
(cd "$src" && XDG_DATA_HOME=$work/data "$engine" --headless --input "$work/input.txt" --max-ms 60000 > /dev/null 2>&1) || true

litter=$(find "$src" \( -path "$src/build*" -o -path "$src/.git" \) -prune -o -newer "$work/start" -print)
if [ -n "$litter" ]; then
  echo "FAIL: written into the source tree:"
  echo "$litter"
  exit 1
fi
echo "ok: nothing written into $src"
