#!/bin/sh
# Usage: sound_mix.sh <gv_play> <data folder> <scratch folder>
# gv_play's WAV mix (GV_SOUND_WAV) follows the game's clock: a run of several seconds of game
# time, however fast it runs, is in the file whole, and the effect of its last click is in
# it at the effect file's own pitch, in the last second.
set -u
play=$1 data=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
script="$(cd "$(dirname "$0")" && pwd)/last_click_effect.play"
GV_BACKEND=headless GV_SOUND_WAV="$scratch/mix.wav" "$play" --data "$data" "$script" >"$scratch/out.txt" 2>&1
rc=$?
cat "$scratch/out.txt"
[ $rc -eq 0 ] || { echo "FAILED: gv_play exit $rc"; exit 1; }
[ -f "$scratch/mix.wav" ] || { echo "FAILED: no mix written"; exit 1; }

# The effect's pitch as its own file has it (a single tone).
effect="$data/sounds/click/btn_down.wav"
pitch=$(sox "$effect" -n stat 2>&1 | awk '/Rough   frequency/ {print $3}')
length=$(soxi -D "$scratch/mix.wav")
echo "effect pitch $pitch Hz; mix $length s"
# The run lasts the menu's start, 3 s and 1 s of game time: at least 4 s.
awk -v d="$length" 'BEGIN { exit !(d >= 4) }' || { echo "FAILED: the mix holds $length s of a run of more than 4 s"; exit 1; }

# The tone's amplitude at the pitch on the left side, in 0.25 s windows stepped by 0.02 s:
# the effect's own in its file, the loudest over the run's last 1.5 s (where the click is),
# and that of the same window 1.5 s earlier. The effect must be heard at its level there,
# and not before the click.
python3 - "$effect" "$scratch/mix.wav" "$pitch" <<'PY' || exit 1
import array, math, sys, wave

def left(path):
    w = wave.open(path)
    a = array.array("h", w.readframes(w.getnframes()))
    return a[:: w.getnchannels()], w.getframerate()

def amplitude(x, rate, f, start, n):
    c = s = 0.0
    for i in range(start, min(start + n, len(x))):
        c += x[i] * math.cos(2 * math.pi * f * i / rate)
        s += x[i] * math.sin(2 * math.pi * f * i / rate)
    return 2 * math.hypot(c, s) / n

effect, er = left(sys.argv[1])
mix, rate = left(sys.argv[2])
f = float(sys.argv[3])
own = max(amplitude(effect, er, f, 0, len(effect)), 1)
n, step = int(0.25 * rate), int(0.02 * rate)
best, at = 0, 0
for start in range(len(mix) - int(1.5 * rate), len(mix) - n, step):
    a = amplitude(mix, rate, f, start, n)
    if a > best:
        best, at = a, start
before = amplitude(mix, rate, f, at - int(1.5 * rate), n)
print("at %.0f Hz: the effect's own amplitude %.0f; in the mix %.0f at %.2f s, %.0f 1.5 s before"
      % (f, own, best, at / rate, before))
if best < 0.5 * own or before > 0.5 * best:
    print("FAILED: the last click's effect is not in the mix at %.0f Hz" % f)
    sys.exit(1)
PY
echo "sound mix ok"
