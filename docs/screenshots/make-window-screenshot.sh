#!/usr/bin/env bash
# Makes pixelpress-window.png, the screenshot of the software centres' entry,
# from the real window of the release build on a private Xvfb server: the
# window at scale 1 as make-screenshots.sh takes it, set up to save a page and
# a thumbnail.
#   docs/screenshots/make-window-screenshot.sh [PIXELPRESS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
"$here/make-screenshots.sh" "${1:-}" "$shots" >/dev/null
cp "$shots/window-1.png" "$here/pixelpress-window.png"
echo "$here/pixelpress-window.png"
