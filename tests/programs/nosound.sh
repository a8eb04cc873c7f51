#!/usr/bin/env bash
# Without a sound device the windowed game says so in one line on stderr: the sound
# library's own complaints (ALSA's, a dozen lines) stay out of the terminal unless --verbose.
# Run under tools/xvfbclick/run_under_xvfb.sh (a window is needed for the SDL sound output).
#   nosound.sh GRAVENMOOR DATA SCRATCH
set -u
game=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch"
export SDL_AUDIODRIVER=alsa ALSA_CARD=gv_no_such_card
failed=0
"$game" --data "$data" --frames 5 --screenshot "$scratch/shot.png" >"$scratch/out" 2>"$scratch/err" || failed=1
grep -q "^No sound: no sound device could be opened" "$scratch/err" || failed=1
[ "$(wc -l <"$scratch/err")" -eq 1 ] || failed=1
if [ "$failed" -ne 0 ]; then
    echo "FAIL: want one \"No sound\" line on stderr and exit 0; stderr was:"
    cat "$scratch/err"
    exit 1
fi
# The trace asked for keeps what the library says.
"$game" --data "$data" --frames 5 --screenshot "$scratch/shot.png" --verbose >/dev/null 2>"$scratch/err"
grep -q "^No sound:" "$scratch/err" || { echo "FAIL: --verbose lost the no-sound line"; exit 1; }
echo "ok: one line without a sound device"
