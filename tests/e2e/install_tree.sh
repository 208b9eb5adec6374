#!/usr/bin/env bash
# An installed game stands on its own: `cmake --install` into a temporary prefix, the prefix
# moved somewhere else, and the copy plays level 1 headless from its own data with the source
# tree out of reach (hidden under an empty folder where the machine allows it). With its data
# removed it must say so and stop, never fall back to the source tree. The installed menu
# entry, AppStream file, icons and manual page are checked too.
#   usage: install_tree.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: install_tree.sh <inkfall> <source-dir>}
src=${2:?usage: install_tree.sh <inkfall> <source-dir>}
build=$(dirname "$exe")
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset INKFALL_DATA

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 || fail "cmake --install failed"
mv "$work/prefix" "$work/moved"
inst="$work/moved"
id=org.inkfall.Inkfall
for f in bin/inkfall share/inkfall/scenes.json share/inkfall/Level/001.json share/inkfall/icon.svg \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/man/man6/inkfall.6.gz; do
  [ -s "$inst/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256 512; do
  png="$inst/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(identify -format '%wx%h' "$png" 2> /dev/null)" = "${size}x${size}" ] || fail "$png is not a ${size}x${size} picture"
done
echo "ok   installed under a prefix and moved"

desktop-file-validate "$inst/share/applications/$id.desktop" > "$work/validate.log" 2>&1 ||
  fail "desktop-file-validate refuses the menu entry"
grep -qx "Exec=inkfall" "$inst/share/applications/$id.desktop" || fail "the menu entry does not start inkfall"
grep -qx "Icon=$id" "$inst/share/applications/$id.desktop" || fail "the menu entry names another icon"
appstreamcli validate --no-net "$inst/share/metainfo/$id.metainfo.xml" > "$work/validate.log" 2>&1 ||
  fail "appstreamcli refuses the AppStream file"
echo "ok   menu entry and AppStream file validate"

# The manual page reads as one and lists what --help lists.
LC_ALL=C MANWIDTH=100 man -l "$inst/share/man/man6/inkfall.6.gz" > "$work/man.txt" 2> "$work/man.log" || fail "man cannot show the page"
for section in NAME SYNOPSIS OPTIONS COMMANDS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
"$inst/bin/inkfall" --help > "$work/help.txt"
for word in $(grep -oE '(^| )(-[A-Za-z]|--[a-z-]+|INKFALL_[A-Z_]+|XDG_[A-Z_]+)' "$work/help.txt" | sort -u); do
  grep -qF -- "$word" "$work/man.txt" || fail "--help lists $word but the manual page does not"
done
echo "ok   the manual page shows, with every word of --help"

# Plays from its own data. Where a private mount is allowed (root, as in CI), the source
# tree's data folder is covered by an empty one for the run.
play=("$inst/bin/inkfall" --headless --level 1 --frames 60 --save-dir "$work/saves")
if unshare -m --propagation private true 2> /dev/null; then
  SDL_AUDIODRIVER=dummy unshare -m --propagation private \
    bash -c 'mount -t tmpfs none "$1" && [ -z "$(ls -A "$1")" ] && shift && exec "$@"' _ "$src/data" "${play[@]}" \
    > "$work/run.log" 2>&1 || fail "the installed copy did not play level 1 with the source tree hidden"
  echo "ok   plays level 1 with the source tree's data hidden"
else
  SDL_AUDIODRIVER=dummy "${play[@]}" > "$work/run.log" 2>&1 || fail "the installed copy did not play level 1"
  echo "ok   plays level 1 (this machine cannot hide the source tree; the check below stands in)"
fi
grep -qF "data from $inst/share/inkfall" "$work/run.log" || fail "the installed copy did not read its own data"
grep -qF "stopping after 60 frames" "$work/run.log" || fail "the installed copy did not run 60 frames"

# Without its data it stops with one line, although the source tree is right there.
rm -rf "$inst/share/inkfall"
set +e
"${play[@]}" > "$work/out.log" 2> "$work/err.log"
rc=$?
set -e
[ $rc = 1 ] || fail "without its data the installed copy exited $rc, not 1"
[ "$(wc -l < "$work/err.log")" = 1 ] || fail "without its data it printed more than one line"
grep -qF "the game's data is missing: $inst/share/inkfall has no scenes.json" "$work/err.log" ||
  fail "without its data it did not say so: $(cat "$work/err.log")"
echo "ok   without its data it says so and never uses the source tree"
echo "PASS"
