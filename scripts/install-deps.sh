#!/usr/bin/env bash
# Installs what the build needs on a Debian machine; safe to run again.
set -euo pipefail
pkgs=(cmake make g++ g++-multilib pkg-config googletest libgtest-dev libgmock-dev
      libbenchmark-dev libwxgtk3.2-dev libsndfile1-dev sndfile-programs sox
      timgm6mb-soundfont fluidsynth binutils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
