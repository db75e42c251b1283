#!/bin/sh
# Renders the front-panel manager into fpanel-*.png files: the
# panel with its lamps dark and lit, with the LCD and tools sections, with
# the tools only and with the LCD only, the balloon tip over a tool, the tray
# menu, the About box and a sheet of every icon.
#
#   scripts/screenshots-fpanel.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (defaults: build/ and docs/screenshots/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" fpanel "$@"
