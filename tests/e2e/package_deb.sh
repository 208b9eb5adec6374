#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` builds it in a temporary folder; its control data must
# declare a package for every library the program links (and the font), its contents must
# hold the program, data, menu entry, icons and manual page, and unpacked into a temporary
# root it must play level 1 headless from the data it carries. Nothing is installed on the
# machine itself.
#   usage: package_deb.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: package_deb.sh <inkfall> <source-dir>}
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

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1 || fail "cpack -G DEB failed"
debs=("$work"/pkg/inkfall_*.deb)
[ ${#debs[@]} = 1 ] && [ -s "${debs[0]}" ] || fail "cpack made no inkfall_*.deb"
deb=${debs[0]}
echo "ok   built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = inkfall ] || fail "the package is not called inkfall"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the games section"
depends=$(dpkg-deb -f "$deb" Depends)
# declared PACKAGE: Depends names PACKAGE (with or without a version, or as one choice of an
# alternative).
declared() {
  local item alt
  IFS=',' read -ra items <<< "$depends"
  for item in "${items[@]}"; do
    IFS='|' read -ra alts <<< "$item"
    for alt in "${alts[@]}"; do
      read -r alt _ <<< "$alt"
      [ "$alt" = "$1" ] && return 0
    done
  done
  return 1
}
for p in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libbox2d2 \
  libsqlite3-0 libcurl4 libfontconfig1 libstdc++6 libc6 fonts-dejavu-core; do
  declared "$p" || fail "Depends lacks $p: $depends"
done
# Every library the program itself links comes from a declared package.
dpkg-deb -x "$deb" "$work/root"
prog="$work/root/usr/bin/inkfall"
ldconfig -p > "$work/libraries.txt"
readelf -d "$prog" > "$work/dynamic.txt"
for lib in $(sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p' "$work/dynamic.txt"); do
  path=$(awk -v l="$lib" '$1 == l && /x86-64|x86_64|64bit/ { print $NF; exit }' "$work/libraries.txt")
  [ -n "$path" ] || path=$(awk -v l="$lib" '$1 == l { print $NF; exit }' "$work/libraries.txt")
  [ -n "$path" ] || fail "cannot find $lib on this machine"
  owner=$(dpkg -S "$(readlink -f "$path")" 2> /dev/null || dpkg -S "$path" 2> /dev/null || dpkg -S "/usr$path" 2> /dev/null) ||
    fail "no package owns $path"
  pkg=${owner%%:*}
  declared "$pkg" || fail "the program links $lib from $pkg, which Depends does not name: $depends"
done
echo "ok   Depends names every linked library's package and the font: $depends"

dpkg-deb -c "$deb" | awk '{ print $NF }' > "$work/contents.txt"
id=org.inkfall.Inkfall
for f in ./usr/bin/inkfall ./usr/share/inkfall/scenes.json ./usr/share/inkfall/Level/001.json \
  ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg \
  ./usr/share/man/man6/inkfall.6.gz; do
  grep -qxF "$f" "$work/contents.txt" || fail "the package lacks $f"
done
! grep -q '^\./usr/local/' "$work/contents.txt" || fail "the package installs under /usr/local"
echo "ok   the package holds the program, its data, menu entry, icons and manual page"

SDL_AUDIODRIVER=dummy "$prog" --headless --level 1 --frames 60 --save-dir "$work/saves" > "$work/run.log" 2>&1 ||
  fail "the unpacked program did not play level 1"
grep -qF "data from $work/root/usr/share/inkfall" "$work/run.log" || fail "the unpacked program did not read the packaged data"
echo "ok   unpacked into a temporary root, it plays level 1 from its own data"
echo "PASS"
