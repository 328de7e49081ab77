#!/usr/bin/env bash
# run_script_test.sh SOURCE_FOLDER: scripts/run hands its arguments to zelk in the folder the
# user ran it from, and without arguments opens the menu in samples/.  Run on a copy of the
# script in a checkout of stand-ins (install-deps, cmake and zelk that say where they ran), so
# that nothing is built.
set -euo pipefail
source=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() {
    echo "run script test: $*" >&2
    exit 1
}

mkdir -p "$top/checkout/scripts" "$top/checkout/build" "$top/checkout/samples" "$top/bin" \
    "$top/user folder"
cp "$source/scripts/run" "$top/checkout/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$top/checkout/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$top/bin/cmake"
printf '#!/bin/sh\necho "in $PWD with $*"\n' >"$top/checkout/build/zelk"
chmod +x "$top/checkout/scripts/run" "$top/checkout/scripts/install-deps" "$top/bin/cmake" \
    "$top/checkout/build/zelk"

out=$(cd "$top/user folder" && PATH="$top/bin:$PATH" "$top/checkout/scripts/run" --headless PIC.GIF)
[ "$out" = "in $top/user folder with --headless PIC.GIF" ] || fail "with arguments: $out"
out=$(cd / && PATH="$top/bin:$PATH" "$top/checkout/scripts/run")
[ "$out" = "in $top/checkout/samples with " ] || fail "without arguments: $out"
