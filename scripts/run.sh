#!/usr/bin/env bash
# Installs what is missing, builds the client and its helpers, and runs the
# client: run.sh [--build-only]. When no saved server answers, the client
# runs against the bundled fake server with demo data (see launch-client.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
# Only what runs below: not the tests and benchmarks of a whole build.
BUILD_TARGET="dravik-quorin quorin-fake-server dravik-quorin-inspect" \
  ./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
[ "${1:-}" = "--build-only" ] && exit 0
exec ./scripts/launch-client.sh build/bin
