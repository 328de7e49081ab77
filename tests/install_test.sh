#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_FOLDER: installs the build into a temporary prefix and checks what
# a user gets there.
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for file in bin/zelk bin/czelk share/man/man1/zelk.1 share/man/man1/czelk.1 \
    share/doc/zelk/CONFIG.DOC share/applications/zelk.desktop share/zelk/configs/vga.cfg; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/zelk" ] && [ -x "$prefix/bin/czelk" ] || fail "the programs are not executable"
boards=$(find "$prefix/share/zelk/configs" -name '*.cfg' | wc -l)
[ "$boards" -eq 29 ] || fail "$boards configuration files, not one for each of the 29 chipsets"

# The man pages render, and groff has nothing to say about them.
for page in zelk czelk; do
    warnings=$(man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
    MANWIDTH=80 man -E UTF-8 -l "$prefix/share/man/man1/$page.1" 2>/dev/null |
        grep -q "EXIT STATUS" || fail "man $page shows no EXIT STATUS"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/zelk.desktop" || fail "the desktop entry"
fi
grep -q '^Exec=zelk %f$' "$prefix/share/applications/zelk.desktop" || fail "Exec of the entry"

# The installed programs run, and a copy of the viewer is configured as CONFIG.DOC says.
"$prefix/bin/zelk" --version | grep -q '^ZELK 1.0' || fail "zelk --version"
"$prefix/bin/czelk" --modes "$prefix/share/zelk/configs/paradise.cfg" | grep -q '/m1 ' ||
    fail "czelk --modes"
cp "$prefix/bin/zelk" "$work/zelk"
(cd "$work" && "$prefix/bin/czelk" "$prefix/share/zelk/configs/paradise.cfg" >/dev/null) ||
    fail "czelk on a copy of the installed zelk"
cmp -s "$prefix/bin/zelk" "$work/zelk" && fail "the copy was not configured"
(cd "$work" && ./zelk --headless /?) | grep -q '^   Menu:           zelk ' ||
    fail "the configured copy does not show its usage in the terminal"
echo "install test: everything in place under a temporary prefix"
