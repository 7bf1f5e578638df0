#!/usr/bin/env bash
# Installs what the build needs on a Debian machine; safe to run again.
set -euo pipefail
pkgs=(cmake make g++ g++-multilib pkg-config googletest libgtest-dev libgmock-dev
      libbenchmark-dev libwxgtk3.2-dev libsndfile1-dev sndfile-programs sox
      timgm6mb-soundfont fluidsynth binutils midicsv python3 aubio-tools)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
# Optional: the mingw-w64 i686 compiler for the compile-only header check of
# the Windows-side tree; without it that check is skipped.
for p in gcc-mingw-w64-i686 g++-mingw-w64-i686; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$p" ||
      echo "note: $p could not be installed; the mingw-w64 header check is skipped"
  fi
done
