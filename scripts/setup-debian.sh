#!/usr/bin/env bash
# Installs what building and testing the tool needs on a Debian 12 machine (run as root).
# Safe to run again: it only adds what is missing.
set -euo pipefail
pkgs=(cmake ninja-build nasm dpkg-dev pkg-config
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
      libjpeg62-turbo-dev libpng-dev zlib1g-dev googletest libgtest-dev
      clang libclang-rt-14-dev clang-format
      wine64 xvfb xauth x11-utils fonts-wqy-microhei imagemagick
      zip unzip python3 aapt adb apktool android-framework-res openjdk-17-jdk-headless)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The MinGW builds of libpng and libjpeg come from Debian's source packages.
f=/etc/apt/sources.list.d/debian.sources
need_src=0
if [ -f "$f" ] && ! grep -qE '^Types:.*deb-src' "$f"; then
  sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
  need_src=1
fi
# Machines with the one-line format get a deb-src line for each deb line.
l=/etc/apt/sources.list
if [ -f "$l" ] && grep -qE '^deb ' "$l" && ! grep -qE '^deb-src ' "$l"; then
  sed -n -E 's/^deb (.*)$/deb-src \1/p' "$l" > /etc/apt/sources.list.d/qvapk-src.list
  need_src=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_src = 1 ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
