#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor: ./run.sh [site.wss]
source "$(dirname "$0")/scripts/common.sh"
install_missing_packages
build_tavolin
exec "$BUILD_DIR/src/tavolin" "$@"
