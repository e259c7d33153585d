#!/usr/bin/env bash
# Installs what is missing, builds, and starts the browser (arguments go to brindlemar).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
BUILD_DIR="$root/build" "$root/scripts/build.sh"
exec "$root/build/shell/brindlemar" "$@"
