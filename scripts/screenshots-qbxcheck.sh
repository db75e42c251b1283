#!/bin/sh
# Renders the installation checker into docs/screenshots/qbxcheck-*.png: its
# report on a complete QBX320D installation, on a PC without TCP/IP, and the
# About box.
#
#   scripts/screenshots-qbxcheck.sh [BUILD_DIRECTORY [OUTPUT_DIRECTORY]]
#   (default build/ of the checkout, docs/screenshots/)
exec "$(dirname "$0")/screenshots.sh" qbxcheck "$@"
