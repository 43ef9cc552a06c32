#!/usr/bin/env bash
# Screenshots of the real window of the release build, its Options dialog
# and its help viewer, at scale 1 and at scale 2, each on a private Xvfb
# server, driven with keys as a user would (xdotool):
#   docs/screenshots/make-screenshots.sh [PIXELPRESS] [OUTPUT_FOLDER]
# writes window-1.png, save-1.png (the save dialog), options-1.png,
# help-1.png, window-2.png, ... into
# OUTPUT_FOLDER (a new temporary folder when absent) and prints its name.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="${1:-}"
program="${program:-$root/build/release/desktop/Pixelpress}"
out="${2:-$(mktemp -d)}"
[ -x "$program" ] || { echo "no Pixelpress at $program (scripts/build.sh release)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d)"
xvfb=""
window=""
cleanup() {
    [ -n "$window" ] && kill "$window" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a window of that title; prints its id.
find_window() {
    for _ in $(seq 1 300); do
        id="$(DISPLAY="$display" xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window \"$1\"" >&2
    cat "$work/window.log" >&2
    return 1
}

# The window's picture once it stops changing.
shoot() {
    local id="$1" file="$2" previous="" now=""
    for _ in $(seq 1 30); do
        sleep 0.5
        DISPLAY="$display" import -window "$id" "$work/shot.png"
        now="$(md5sum < "$work/shot.png")"
        [ "$now" = "$previous" ] && break
        previous="$now"
    done
    convert "$work/shot.png" -strip -define png:compression-level=9 "$file"
}

# Keys to the window of that id, as typed on the keyboard.
keys() {
    local id="$1"
    shift
    DISPLAY="$display" xdotool windowfocus --sync "$id"
    DISPLAY="$display" xdotool key --delay 80 "$@"
}
type_text() {
    DISPLAY="$display" xdotool type --delay 20 "$1"
}

for scale in 1 2; do
    rm -rf "$work/config" "$work/data"
    mkdir -p "$work/config/Norvalen" "$work/data"
    # A typical use: the sample page saved with a thumbnail. The window opens
    # at the screen's corner, where no window manager puts a frame around it.
    cat > "$work/config/Norvalen/Pixelpress.reg" <<SETTINGS
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress]
"WindowTop"=dword:00000000
"WindowLeft"=dword:00000000
"OpenImage"=dword:00000000
"ImageOption"=dword:00000000
"url1"="$root/samples/welcome.html"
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
    : > "$work/display"
    exec 3<> "$work/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$((1280 * scale))x$((800 * scale))x24" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=":$(head -n1 "$work/display")"
    exec 3>&-
    [ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }

    # No desktop program for help files: the book's own viewer shows it.
    HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data" \
        DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$program" 2>"$work/window.log" &
    window=$!
    main="$(find_window Pixelpress)"
    shoot "$main" "$out/window-$scale.png"

    # A first page, so that the engine has a document: the image file, the
    # sample page's address, "Save Image" (Enter), the message answered.
    keys "$main" alt+f
    type_text "$work/welcome.png"
    keys "$main" alt+a
    type_text "$root/samples/welcome.html"
    keys "$main" Return
    keys "$(find_window Information)" Return
    # The image file's button (the window lies at the screen's corner).
    DISPLAY="$display" xdotool mousemove "$((369 * scale))" "$((81 * scale))" click 1
    save="$(find_window 'Select Target File')"
    shoot "$save" "$out/save-$scale.png"
    keys "$save" Escape
    # The window menu: Options... is the fourth entry from its bottom.
    keys "$main" F10 Up Up Up Up Return
    options="$(find_window 'Internet Options')"
    shoot "$options" "$out/options-$scale.png"
    keys "$options" Escape

    keys "$main" F10 Up Up Up Return
    help="$(find_window 'Pixelpress Help')"
    keys "$help" ctrl+f
    type_text "thumbnail"
    keys "$help" Return
    shoot "$help" "$out/help-$scale.png"

    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    window=""
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
echo "$out"
