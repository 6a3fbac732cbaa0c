#!/usr/bin/env bash
# scripts/deps.sh as a user without root: it installs through sudo only when sudo can work, and
# otherwise names the missing packages, prints the command to run as root and stops with status 3.
# dpkg-query, id, sudo and apt-get are stand-ins on PATH, so nothing is installed.
set -uo pipefail
deps="$(cd "$(dirname "$0")/../.." && pwd)/scripts/deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/bin
mkdir -p "$stubs"
for tool in bash grep cat; do ln -s "$(command -v $tool)" "$stubs/$tool"; done
cat > "$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
for m in $MISSING; do [ "$m" = "$pkg" ] && exit 1; done
printf 'install ok installed'
STUB
cat > "$stubs/id" <<'STUB'
#!/usr/bin/env bash
echo "$UID_STUB"
STUB
cat > "$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$LOG"
STUB
cat > "$stubs/sudo-password" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = -n ]; then echo "sudo: a password is required" >&2; exit 1; fi
echo "sudo: a terminal is required to read the password" >&2; exit 1
STUB
cat > "$stubs/sudo-free" <<'STUB'
#!/usr/bin/env bash
[ "$1" = -n ] && shift
echo "sudo $*" >> "$LOG"
"$@"
STUB
chmod +x "$stubs"/*

failures=0
# run NAME SUDO UID MISSING EXPECTED_STATUS: runs deps.sh with no terminal; SUDO is none, password or free.
run() {
  local name=$1 sudo=$2 uid=$3 missing=$4 want=$5
  rm -f "$stubs/sudo" "$work/log" "$work/err"
  [ "$sudo" = none ] || ln -s "$stubs/sudo-$sudo" "$stubs/sudo"
  PATH=$stubs UID_STUB=$uid MISSING=$missing LOG=$work/log "$stubs/bash" "$deps" </dev/null >/dev/null 2>"$work/err"
  status=$?
  if [ $status -ne "$want" ]; then
    echo "FAIL $name: status $status, expected $want"; cat "$work/err"; failures=$((failures + 1))
  fi
}
expect() {  # expect NAME FILE PATTERN: the file holds a line matching the pattern
  grep -q -- "$3" "$2" 2>/dev/null || { echo "FAIL $1: no line '$3' in $(basename "$2")"; cat "$2" 2>/dev/null; failures=$((failures + 1)); }
}
never() {  # never NAME FILE: the file was not written (nothing was installed)
  [ ! -e "$2" ] || { echo "FAIL $1: $(basename "$2") was written:"; cat "$2"; failures=$((failures + 1)); }
}

run "all installed" password 1000 "" 0
never "all installed" "$work/log"

for sudo in password none; do
  run "user, sudo $sudo" $sudo 1000 "libsdl2-dev xvfb" 3
  expect "user, sudo $sudo" "$work/err" "missing: libsdl2-dev xvfb$"
  expect "user, sudo $sudo" "$work/err" "^  apt-get install -y --no-install-recommends libsdl2-dev xvfb$"
  never "user, sudo $sudo" "$work/log"
done

run "user, sudo without password" free 1000 "libsdl2-dev" 0
expect "user, sudo without password" "$work/log" "^sudo apt-get install -y --no-install-recommends libsdl2-dev -qq$"

run "root" none 0 "libsdl2-dev" 0
expect "root" "$work/log" "^apt-get install -y --no-install-recommends libsdl2-dev -qq$"

[ $failures -eq 0 ] && echo "deps.sh: every case passed"
exit $((failures > 0))
