#!/bin/sh
# Renders every page and dialog of sqbxdset, for each model family and for a
# 하나로통신 line, into docs/screenshots/sqbxdset-*.png.
#
#   scripts/screenshots-sqbxdset.sh [BUILD_DIRECTORY]   (default build/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" sqbxdset "$@"
