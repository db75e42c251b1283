#!/bin/sh
# Renders a program's windows with its screenshot tool (PROGRAM_screenshots),
# in a throw-away environment so the user's own is never touched. Needs a
# Korean font (Debian: fonts-nanum); runs without a display.
#
#   scripts/screenshots.sh PROGRAM [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#
# BUILD_DIRECTORY defaults to build/ of the checkout, OUTPUT_DIRECTORY to the
# checkout's docs/screenshots/ (these scripts are the only writers of docs/).
set -eu

program=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$source_dir/build}
output_dir=${3:-$source_dir/docs/screenshots}

if ! fc-list 2>/dev/null | grep -qi nanum; then
    echo "no Korean font found: install fonts-nanum" >&2
    exit 1
fi

[ -f "$build_dir/build.ninja" ] || cmake -S "$source_dir" -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target "${program}_screenshots"
mkdir -p "$output_dir"

environment=$(mktemp -d)
trap 'rm -rf "$environment"' EXIT INT TERM
LUMITRA_ROOT=$environment QT_QPA_PLATFORM=offscreen "$build_dir/tools/${program}_screenshots" "$output_dir"
