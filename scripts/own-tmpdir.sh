#!/bin/sh
# Runs a test command with a fresh temporary directory of its own as TMPDIR
# (CTest sets none), and removes it with everything in it afterwards.
dir=$(mktemp -d "${TMPDIR:-/tmp}/kivo-test.XXXXXX") || exit 1
TMPDIR=$dir "$@"
rc=$?
rm -rf "$dir"
exit $rc
