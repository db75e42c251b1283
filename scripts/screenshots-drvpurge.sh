#!/bin/sh
# Renders the driver remover into docs/screenshots/drvpurge-*.png: its dialog
# with two installed models marked, and the About box.
#
#   scripts/screenshots-drvpurge.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (default build/ of the checkout, docs/screenshots/)
exec "$(dirname "$0")/screenshots.sh" drvpurge "$@"
