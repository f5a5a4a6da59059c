# shellcheck shell=bash
# Sourced by the scripts that configure a build folder.

# configure_build SOURCE DIR [cmake options...]: configures DIR from SOURCE,
# and again whenever the options differ from the last configuration's.
configure_build() {
  local source="$1" dir="$2"
  shift 2
  local args=(-S "$source" -B "$dir" "$@")
  local stamp="$dir/horalux-configure-options"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${args[*]}" ]; then
    cmake "${args[@]}" >/dev/null
    printf '%s' "${args[*]}" >"$stamp"
  fi
}

# configure_kind SOURCE BUILD KIND: BUILD/native (g++) or BUILD/win32 (mingw
# i686, running its generators from BUILD/native), with BUILD/deps.
configure_kind() {
  local source="$1" build="$2" kind="$3"
  local args=(-DHORALUX_DEPS_DIR="$build/deps")
  [ "$kind" = win32 ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-mingw-i686.cmake"
                                -DHORALUX_NATIVE_BUILD="$build/native")
  configure_build "$source" "$build/$kind" "${args[@]}"
}
