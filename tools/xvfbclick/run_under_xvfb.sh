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
if command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 $screen -nolisten tcp" "$@"
fi
# Without xvfb-run: start Xvfb on the first free display ourselves.
for n in $(seq 90 140); do
  [ -e "/tmp/.X${n}-lock" ] && continue
  Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  # Until the server listens, or has given up (a display taken meanwhile), however slow.
  while [ ! -e "/tmp/.X11-unix/X${n}" ] && kill -0 "$xpid" 2>/dev/null; do
    sleep 0.1
  done
  if kill -0 "$xpid" 2>/dev/null; then
    DISPLAY=":$n" "$@"
    rc=$?
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    exit $rc
  fi
done
echo "could not start Xvfb"
exit 1
