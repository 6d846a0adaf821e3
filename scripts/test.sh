#!/usr/bin/env bash
# Builds everything, checks the formatting, builds and tries the Debian package, and runs every
# test: the database tests once on an SQLite file and once on a throw-away PostgreSQL server
# started for this run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror
bash scripts/checkfloors.sh
bash scripts/packagetest.sh
source scripts/testserver.sh
start_test_server
ctest --test-dir build --output-on-failure -j"$(nproc)"
