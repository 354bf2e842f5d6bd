#!/usr/bin/env bash
# Cross-builds static libjpeg-turbo, libpng and GoogleTest for both MinGW triples from Debian's
# source packages (Debian's patches applied). The result is cached by the hash of this script and
# the toolchain files, so a second run does nothing.
#   scripts/build-mingw-deps.sh [x86_64] [i686]
# Result: $QVAPK_DEPS/<triple>/{include,lib} (default ~/.cache/qvapk-deps).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS=${QVAPK_DEPS:-$HOME/.cache/qvapk-deps}
JOBS=$(nproc)
key=$(cat "$0" "$ROOT"/cmake/toolchains/mingw-*.cmake | sha256sum | cut -c1-16)
archs=("$@"); [ ${#archs[@]} -gt 0 ] || archs=(x86_64 i686)

todo=()
for arch in "${archs[@]}"; do
  [ "$(cat "$DEPS/$arch-w64-mingw32/.stamp" 2>/dev/null)" = "$key" ] || todo+=("$arch")
done
[ ${#todo[@]} -gt 0 ] || exit 0

SRC=$DEPS/src
mkdir -p "$SRC"
if [ ! -d "$SRC/libpng" ] || [ ! -d "$SRC/libjpeg-turbo" ]; then
  ( cd "$SRC"
    rm -rf libpng libjpeg-turbo ./*.dsc ./*.tar.* ./*.diff.gz
    # "/bookworm" picks the main-archive version, which the mirror always has.
    get() { apt-get source -qq --download-only libpng1.6/bookworm libjpeg-turbo/bookworm >/dev/null; }
    get || { apt-get update -qq && get; }
    dpkg-source -x libpng1.6_*.dsc libpng >/dev/null
    dpkg-source -x libjpeg-turbo_*.dsc libjpeg-turbo >/dev/null )
fi
for arch in "${todo[@]}"; do
  triple=$arch-w64-mingw32
  prefix=$DEPS/$triple
  b=$DEPS/work-$arch
  rm -rf "$b" "$prefix"; mkdir -p "$b"
  common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/mingw-$arch.cmake"
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DMINGW_DEPS_PREFIX="$prefix"
          -DCMAKE_CROSSCOMPILING_EMULATOR=)
  echo "building libjpeg-turbo, libpng and googletest for $triple"
  cmake -Wno-dev -S "$SRC/libjpeg-turbo" -B "$b/jpeg" "${common[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm >"$b/jpeg.log"
  cmake --build "$b/jpeg" -j"$JOBS" >>"$b/jpeg.log"
  cmake --install "$b/jpeg" >>"$b/jpeg.log"
  cmake -Wno-dev -S "$SRC/libpng" -B "$b/png" "${common[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -Dld-version-script=OFF >"$b/png.log"
  cmake --build "$b/png" -j"$JOBS" >>"$b/png.log"
  cmake --install "$b/png" >>"$b/png.log"
  cmake -Wno-dev -S /usr/src/googletest -B "$b/gtest" "${common[@]}" \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >"$b/gtest.log"
  cmake --build "$b/gtest" -j"$JOBS" >>"$b/gtest.log"
  cmake --install "$b/gtest" >>"$b/gtest.log"
  rm -rf "$b"
  echo "$key" > "$prefix/.stamp"
done
