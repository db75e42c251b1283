#!/bin/sh
# Renders every page and dialog of sqbxdset, for each model family and for a
# 하나로통신 line, into sqbxdset-*.png files.
#
#   scripts/screenshots-sqbxdset.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (defaults: build/ and docs/screenshots/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" sqbxdset "$@"
