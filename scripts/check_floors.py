#!/usr/bin/env python3
"""Checks that every folder of src/ includes only the folders below it (docs/code-map.md).

    check_floors.py SRC_DIR            fails (status 1) on an include that climbs a floor
    check_floors.py SRC_DIR --graph    prints the folder graph found in the includes

The build runs the check first, so a forbidden include fails the build."""
import os
import re
import sys

# Each folder and the folders it may include, lowest floor first. A folder may also include
# everything the folders it names may include.
FLOORS = [
    ("core", []),
    ("platform", ["core"]),
    ("platform/headless", ["platform"]),
    ("platform/sdl", ["platform"]),
    ("archive/format", ["platform"]),
    ("graphics/decode", ["platform"]),
    ("script/source", ["platform"]),
    ("sound/mix", ["platform"]),
    ("engine", ["archive/format", "graphics/decode", "script/source", "sound/mix"]),
    ("window", ["engine"]),
    ("script", ["window"]),
    ("archive", ["script"]),
    ("sound", ["archive"]),
    ("graphics", ["sound"]),
    ("input", ["graphics"]),
    ("text", ["input"]),
    ("buttons", ["text"]),
    ("persist", ["buttons"]),
    ("debug", ["buttons"]),
    ("plugin", ["buttons"]),
    ("shell", ["persist", "debug", "plugin"]),
    ("app", ["shell", "platform/headless", "platform/sdl"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def allowed_sets():
    direct = dict(FLOORS)
    cache = {}

    def below(folder):
        if folder not in cache:
            out = set()
            for d in direct[folder]:
                out |= {d} | below(d)
            cache[folder] = out
        return cache[folder]

    return {f: below(f) for f, _ in FLOORS}


def folder_of(path):
    """The deepest known folder that holds path (a path relative to src/)."""
    best = None
    for f, _ in FLOORS:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def main():
    src = sys.argv[1]
    graph_only = "--graph" in sys.argv
    allowed = allowed_sets()
    errors, edges = [], set()
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(root, name), src)
            here = folder_of(rel)
            if here is None:
                errors.append(f"{rel}: the folder is not in the floor table of scripts/check_floors.py")
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                there = folder_of(inc)
                if there is None:
                    if os.path.exists(os.path.join(src, inc)):
                        errors.append(f"{rel}: includes {inc}, whose folder has no floor")
                    continue
                if there == here:
                    continue
                edges.add((here, there))
                if there not in allowed[here]:
                    errors.append(f"{rel}: {here}/ may not include {inc} ({there}/ is not below it)")
    if graph_only:
        for f, _ in FLOORS:
            outs = sorted(t for h, t in edges if h == f)
            print(f"{f:18} -> {', '.join(outs) if outs else '(nothing)'}")
        return 0
    for e in errors:
        print(f"floors: {e}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
