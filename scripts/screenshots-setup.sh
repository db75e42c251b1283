#!/bin/sh
# Renders the installer into docs/screenshots/setup-*.png: the logo window,
# the directory dialog, the progress dialog half-way through the copy, the
# completion box and the whole screen at the end.
#
#   scripts/screenshots-setup.sh [BUILD_DIRECTORY]   (default build/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" setup "$@"
