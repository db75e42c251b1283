#!/bin/sh
# Renders every window of every program, message boxes included, into
# docs/screenshots/ (see docs/SCREENSHOTS.md), one program after another.
#
#   scripts/screenshots-all.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (defaults: build/ and docs/screenshots/ of the checkout)
set -eu
for program in sqbxdset fpanel sqbxview wload30d setup qbxcheck drvpurge; do
    "$(dirname "$0")/screenshots.sh" "$program" "$@"
done
