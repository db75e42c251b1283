#!/bin/sh
# Renders the call-waiting notifier into docs/screenshots/sqbxview-*.png: the
# notice at the upper right corner and its About box.
#
#   scripts/screenshots-sqbxview.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (defaults: build/ and docs/screenshots/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" sqbxview "$@"
