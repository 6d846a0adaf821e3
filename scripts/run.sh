#!/usr/bin/env bash
# Builds the program and starts it on the embedded database in ./data (created on first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p data
exec ./build/src/app/trfp --data-dir "$PWD/data" "$@"
