#!/usr/bin/env bash
# Makes pixelpress-window.png, the screenshot of the software centres' entry,
# from the real window of the release build on a private Xvfb server: the
# window as a user sets it up to save a page and a thumbnail.
#   docs/screenshots/make-window-screenshot.sh [PIXELPRESS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="${1:-$root/build/release/desktop/Pixelpress}"
[ -x "$program" ] || { echo "no Pixelpress at $program (scripts/build.sh release)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb=""
window=""
cleanup() {
    [ -n "$window" ] && kill "$window" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A settings file of a typical use; the window opens at the screen's corner,
# where no window manager puts a frame around it.
mkdir -p "$work/config/Norvalen"
cat > "$work/config/Norvalen/Pixelpress.reg" <<'SETTINGS'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Norvalen\Pixelpress]
"WindowTop"=dword:00000000
"WindowLeft"=dword:00000000
"OpenImage"=dword:00000000
"ImageOption"=dword:00000000
"url1"="https://www.example.com/"
"CropFull"=dword:00000bb8
"DoCropFull"=dword:00000001
"CreateThumb"=dword:00000001
"FillWidth"=dword:00000000
"ThumbWidth"=dword:000000c8
"ThumbHeight"=dword:00000438
"SaveAsImage"=dword:00000001
"PrintImage"=dword:00000000
"CopyClipboard"=dword:00000000
"CropThumb"=dword:0000012c
"DoCropThumb"=dword:00000000
SETTINGS

exec 3<> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }

HOME="$work" XDG_CONFIG_HOME="$work/config" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" 2>"$work/window.log" &
window=$!
# The window is drawn when the picture stops changing.
previous=""
for _ in $(seq 1 60); do
    sleep 1
    DISPLAY="$display" import -window root -crop 520x528+0+0 +repage "$work/shot.png"
    now="$(md5sum < "$work/shot.png")"
    colours="$(identify -format '%k' "$work/shot.png")"
    [ "$colours" -gt 8 ] && [ "$now" = "$previous" ] && break
    previous="$now"
done
[ "$now" = "$previous" ] || { echo "the window did not settle" >&2; cat "$work/window.log" >&2; exit 1; }
convert "$work/shot.png" -strip -define png:compression-level=9 "$here/pixelpress-window.png"
echo "$here/pixelpress-window.png"
