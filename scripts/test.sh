#!/usr/bin/env bash
# Builds and tests the native tree, the 32-bit Windows-side tree, and the
# native tree again under the address and undefined-behaviour sanitizers.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
status=0

run_tree() {   # run_tree NAME CMAKE-ARGS...
  local name=$1; shift
  echo "=== $name tree ==="
  cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || return 1
  if ! cmake --build "build/$name" -j"$jobs" >"build/$name/build.log" 2>&1; then
    grep -E -A5 'error|Error' "build/$name/build.log" | head -n 80
    return 1
  fi
  (cd "build/$name" && ctest -j"$jobs" --output-on-failure --timeout 300) || return 1
}

run_tree native || status=1
run_tree win32 -DKIVO_WIN32=ON || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree sanitize -DKIVO_SANITIZE=ON || status=1
exit $status
