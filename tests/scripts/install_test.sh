#!/usr/bin/env bash
# The installed engine: `cmake --install` into a fresh prefix, then the demo played headless from there
# (found beside the installed program, not in the source tree), with its files in the player's folder
# and nothing written into the installation.
# Arguments: the build folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/velmora bin/velmora-arc bin/velmora-check share/velmora/demo/0.txt share/man/man1/velmora.1 \
         share/applications/velmora.desktop share/icons/hicolor/scalable/apps/velmora.svg; do
  [ -e "$work/prefix/$f" ] || fail "$f is not installed"
done
grep -q '^\.TH VELMORA 1 "" "velmora [0-9]' "$work/prefix/share/man/man1/velmora.1" || fail "the man page has no version"
"$work/prefix/bin/velmora" --version | grep -q '^velmora [0-9]' || fail "--version"

# The installed copy sets a variable first thing, so the run shows which demo was played.
sed -i 's/^\*start$/*start\nmov %100,4242/' "$work/prefix/share/velmora/demo/0.txt"

# Past the title screen (a click on its start button) and a few pages on.
printf 'click 250 310\nclick\nclick\nclick\n' > "$work/input.txt"
touch "$work/before"
status=0
XDG_DATA_HOME=$work/data "$work/prefix/bin/velmora" --headless --input "$work/input.txt" \
  --dump "$work/dump.json" || status=$?
[ "$status" = 0 ] || fail "the installed demo ended with status $status"
grep -q '"exit": *"\(end\|input-exhausted\)"' "$work/dump.json" || fail "the demo stopped: $(head -c 300 "$work/dump.json")"
grep -q '"100": *4242' "$work/dump.json" || fail "the demo played was not the installed one"
[ -d "$work/data/velmora/demo" ] || fail "the demo's files are not in the player's folder"
changed=$(find "$work/prefix" -newer "$work/before")
[ -z "$changed" ] || fail "the run wrote into the installation: $changed"
echo "ok: the installed engine played the demo from $work/prefix"
