#!/bin/sh
# Renders the front-panel manager into docs/screenshots/fpanel-*.png: the
# panel with its lamps dark and lit, with the LCD and tools sections, with
# the tools only and with the LCD only, the balloon tip over a tool, the tray
# menu, the About box and a sheet of every icon. Needs a Korean font (Debian:
# fonts-nanum); runs without a display.
#
#   scripts/screenshots-fpanel.sh [BUILD_DIRECTORY]   (default build/ of the checkout)
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
output_dir=$source_dir/docs/screenshots

if ! fc-list 2>/dev/null | grep -qi nanum; then
    echo "no Korean font found: install fonts-nanum" >&2
    exit 1
fi

[ -f "$build_dir/build.ninja" ] || cmake -S "$source_dir" -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target fpanel_screenshots
mkdir -p "$output_dir"

# A throw-away environment, so the user's own registry is never touched.
environment=$(mktemp -d)
trap 'rm -rf "$environment"' EXIT INT TERM
LUMITRA_ROOT=$environment QT_QPA_PLATFORM=offscreen "$build_dir/tools/fpanel_screenshots" "$output_dir"
