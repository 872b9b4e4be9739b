#!/usr/bin/env bash
# Runs a desktop test program under a private X server (Xvfb) and a private
# D-Bus session bus, so that it never touches the user's desktop.
#   run_desktop_test.sh PROGRAM [ARGS...]
set -euo pipefail
for tool in dbus-run-session xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool (see deps/apt/desktop.txt)" >&2
    exit 1
  fi
done
# No accessibility bus, no GVFS and no real notification daemon: the test
# bus holds only what the test brings.
export NO_AT_BRIDGE=1 GTK_A11Y=none GIO_USE_VFS=local GDK_BACKEND=x11
export WEBKIT_DISABLE_COMPOSITING_MODE=1
unset WAYLAND_DISPLAY DISPLAY
here="$(cd "$(dirname "$0")" && pwd)"
exec dbus-run-session --config-file="$here/session-bus.conf" -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
