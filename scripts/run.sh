#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
# The desktop client is not built yet: for now this runs the record
# inspection tool on a sample record.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
# Only what runs below: not the tests and benchmarks of a whole build.
BUILD_TARGET=quorin-wire ./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "The desktop client does not exist yet; running the record inspection tool instead."
echo "\$ echo '\"hourly\"' | quorin-wire decode PollDataType"
echo '"hourly"' | build/bin/quorin-wire decode PollDataType
