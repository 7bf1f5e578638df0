#!/usr/bin/env bash
# Builds the native tree and runs the demo script through the nimbo host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs" >/dev/null
# The demo writes only below a temporary directory of its own, removed afterwards.
exec sh scripts/own-tmpdir.sh build/native/platform/base/nimbo/nimbo --plugin-dir build/native/plugin \
  --profile examples/kivo.ini examples/demo.nimbo
