#!/bin/sh
# Renders the front-panel manager into docs/screenshots/fpanel-*.png: the
# panel with its lamps dark and lit, with the LCD and tools sections, with
# the tools only and with the LCD only, the balloon tip over a tool, the tray
# menu, the About box and a sheet of every icon.
#
#   scripts/screenshots-fpanel.sh [BUILD_DIRECTORY]   (default build/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" fpanel "$@"
