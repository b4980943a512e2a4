#!/usr/bin/env bash
# Installs the Debian packages the build needs. Safe to run again: quiet when all is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libbullet-dev libstb-dev libcpp-httplib-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core xvfb xauth
  clang libclang-rt-14-dev
  libsqlite3-dev wrk
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg imagemagick
  postgresql libpq-dev clang-format
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
