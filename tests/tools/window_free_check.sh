#!/bin/sh
# Usage: window_free_check.sh RUN_LIBRARY PROGRAM
# Fails when the run library calls anything of wxWidgets, or when PROGRAM, which links only the
# run library, needs a wxWidgets or GTK library beyond wxWidgets' base and core: core comes with
# the platform's picture decoding, below the run.
set -u
library=$1
program=$2

calls=$(nm --undefined-only --demangle "$library") || exit 1
wx_calls=$(printf '%s\n' "$calls" | grep -E '(^|[^A-Za-z0-9_])wx[A-Z_]')
if [ -n "$wx_calls" ]; then
  printf 'The run library calls wxWidgets:\n%s\n' "$wx_calls"
  exit 1
fi

dynamic=$(readelf --dynamic "$program") || exit 1
window_libraries=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  grep -E '^lib(wx_|gtk|gdk)' | grep -v -E '^libwx_(baseu|gtk3u_core)-')
if [ -n "$window_libraries" ]; then
  printf '%s needs window libraries:\n%s\n' "$program" "$window_libraries"
  exit 1
fi
