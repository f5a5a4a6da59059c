#!/usr/bin/env bash
# Installs everything the build and tests need, from Debian's packages only.
# Idempotent: when all is present it returns within a second or two.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
DEPS="$BUILD/deps"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

need_root() {
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
    log "installing packages needs root: run ./horalux setup as root (no sudo here)"
    exit 1
  fi
}

log() { printf '[setup] %s\n' "$*"; }

NATIVE_PKGS=(cmake g++ make libgtest-dev libgmock-dev googletest libbenchmark-dev
             libjpeg62-turbo-dev libpng-dev libimagequant-dev clang libclang-rt-dev pkg-config zip)
# Man pages, completions and the Debian package of the Linux tools.
NATIVE_PKGS+=(help2man man-db bash-completion dpkg-dev lintian)
# An independent BMP decoder for the cross-check of the loader.
NATIVE_PKGS+=(python3-pil)
# The Pi loader module for the desktop, and what its tests drive: the MIME
# database, xdg-mime, gdk-pixbuf's thumbnailer and a viewer that loads through it.
DESKTOP_PKGS=(libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info libglib2.0-bin xdg-utils
              gpicview libx11-dev)
CROSS_PKGS=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
            mingw-w64-i686-dev nasm xvfb xauth x11-utils dpkg-dev wine wine32:i386
            fonts-wine)

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf '%s\n' "$p"
    fi
  done
}

# Source entries mirror the machine's own binary entries, with Types: deb-src.
enable_source_packages() {
  local src=/etc/apt/sources.list.d/horalux-deb-src.sources
  [ -f "$src" ] && return 1
  local f found=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$src" ] && continue
    if grep -q '^Types:.*\bdeb\b' "$f" && grep -qi 'debian' "$f"; then found="$f"; break; fi
  done
  if [ -z "$found" ] && [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | grep -i debian | sed 's/^deb /deb-src /' \
      | $SUDO tee /etc/apt/sources.list.d/horalux-deb-src.list >/dev/null
    return 0
  fi
  [ -n "$found" ] || { log "no Debian apt source found to derive deb-src from"; exit 1; }
  sed -E 's/^Types:.*/Types: deb-src/' "$found" | $SUDO tee "$src" >/dev/null
  return 0
}

have_source_entries() {
  [ -f /etc/apt/sources.list.d/horalux-deb-src.sources ] || [ -f /etc/apt/sources.list.d/horalux-deb-src.list ]
}

install_packages() {
  local need_update=0
  local missing
  missing="$(missing_packages "${NATIVE_PKGS[@]}" "${DESKTOP_PKGS[@]}" "${CROSS_PKGS[@]}")"
  if [ -z "$missing" ] && have_source_entries && dpkg --print-foreign-architectures | grep -qx i386; then
    return
  fi
  need_root
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture (wine32)"
    $SUDO dpkg --add-architecture i386
    need_update=1
  fi
  if ! have_source_entries; then
    log "enabling Debian source packages"
    enable_source_packages || true
    need_update=1
  fi
  missing="$(missing_packages "${NATIVE_PKGS[@]}" "${DESKTOP_PKGS[@]}" "${CROSS_PKGS[@]}")"
  if [ -n "$missing" ] || [ "$need_update" = 1 ]; then
    log "apt-get update"
    $SUDO apt-get update -qq || true
  fi
  if [ -n "$missing" ]; then
    log "installing: $(echo $missing)"
    # dpkg's own chatter goes to a log; its tail is shown if the install fails.
    mkdir -p "$DEPS"
    if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing \
        >"$DEPS/apt-install.log" 2>&1; then
      tail -40 "$DEPS/apt-install.log"
      exit 1
    fi
  fi
}

# libjpeg-turbo for the DLL: Debian's own source, cross-built once as a static
# library with SIMD and the release 6b API (JPEG_LIB_VERSION 62).
build_libjpeg_win32() {
  local prefix="$DEPS/libjpeg-turbo-win32"
  if [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ]; then return; fi
  mkdir -p "$DEPS/src"
  local srcdir
  srcdir="$(find "$DEPS/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
  if [ -z "$srcdir" ]; then
    log "fetching Debian's libjpeg-turbo source"
    (cd "$DEPS/src" && apt-get source -qq libjpeg-turbo >/dev/null)
    srcdir="$(find "$DEPS/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
  fi
  [ -n "$srcdir" ] || { log "libjpeg-turbo source not found"; exit 1; }
  log "building libjpeg-turbo for i686-w64-mingw32 from $srcdir"
  local bdir="$DEPS/libjpeg-turbo-win32-build"
  rm -rf "$bdir"
  cmake -S "$srcdir" -B "$bdir" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_CRT_DLL=ON >"$bdir.log" 2>&1 || { tail -40 "$bdir.log"; exit 1; }
  cmake --build "$bdir" -j"$(nproc)" --target jpeg-static >>"$bdir.log" 2>&1 || { tail -40 "$bdir.log"; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$bdir/libjpeg.a" "$prefix/lib/libjpeg.a"
  cp "$srcdir/jpeglib.h" "$srcdir/jmorecfg.h" "$srcdir/jerror.h" "$bdir/jconfig.h" "$prefix/include/"
  grep -q 'JPEG_LIB_VERSION *62' "$prefix/include/jconfig.h" || { log "unexpected JPEG_LIB_VERSION"; exit 1; }
}

install_packages
build_libjpeg_win32
log "ready"
