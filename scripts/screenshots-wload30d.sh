#!/bin/sh
# Renders the upgrade dialog after detection, during a download, after a
# failed transfer and after an FTP update, and its About box, into
# docs/screenshots/wload30d-*.png.
#
#   scripts/screenshots-wload30d.sh [BUILD_DIRECTORY]   (default build/ of the checkout)
exec "$(dirname "$0")/screenshots.sh" wload30d "$@"
