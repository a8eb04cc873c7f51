#!/usr/bin/env bash
# Runs the given program (with its arguments) on a private Xvfb display with the SDL back
# end; GV_XVFB_SCREEN sets the screen (default 1280x1024x24).
# Exit code 77 (skipped) only when Xvfb itself is not installed.
set -u
screen="${GV_XVFB_SCREEN:-1280x1024x24}"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipping the X11 window test"
  exit 77
fi
export GV_BACKEND=sdl SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY
# Xvfb on a free display it picks itself (-displayfd: no race between runs side by side),
# started here rather than by xvfb-run, which signals its server at the end and does not wait
# for it: the server's end is waited for below, so nothing of the run outlives it.
dfile="$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dfile" >/dev/null 2>&1 &
xpid=$!
# Until the server names its display, or has given up, however slow.
while [ "$(wc -l <"$dfile")" -lt 1 ] && kill -0 "$xpid" 2>/dev/null; do
  sleep 0.1
done
n="$(head -n 1 "$dfile")"
rm -f "$dfile"
if [ -z "$n" ] || ! kill -0 "$xpid" 2>/dev/null; then
  echo "could not start Xvfb"
  exit 1
fi
DISPLAY=":$n" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
