#!/usr/bin/env bash
# Every program that starts the game starts it as gravenmoor does: the hooks, providers,
# callbacks and texts in place at its first frame ($GV_HOOKS_AT_FIRST_FRAME) are the
# program's, but for the surroundings a run replaces and its probes.
#   one_start.sh GRAVENMOOR GV_PLAY BENCH_SCENE FUZZ_SCENES DATA SCRATCH SCRIPT SEED
# BENCH_SCENE or FUZZ_SCENES "-" when the build has none.
set -u
gravenmoor=$1 gv_play=$2 bench_scene=$3 fuzz_scenes=$4 data=$5 scratch=$6 script=$7 seed=$8
rm -rf "$scratch" && mkdir -p "$scratch"
failed=0
# run NAME COMMAND...: the command's hooks at its first frame, without probes and surroundings.
run() {
  name=$1
  shift
  if ! (cd "$scratch" && GV_HOOKS_AT_FIRST_FRAME="$scratch/$name.hooks" "$@") >"$scratch/$name.out" 2>&1; then
    echo "FAIL $name did not run through:"
    tail -n 5 "$scratch/$name.out" | sed 's/^/  /'
    failed=1
  fi
  if [ ! -s "$scratch/$name.hooks" ]; then
    echo "FAIL $name noted no first frame"
    failed=1
    return
  fi
  grep -v -e '^probe: ' -e '^surroundings: ' "$scratch/$name.hooks" >"$scratch/$name.shared"
}
run gravenmoor "$gravenmoor" --data "$data" --frames 1 --screenshot "$scratch/first.png"
run gv_play "$gv_play" --data "$data" "$script"
[ "$bench_scene" = - ] || run bench_scene "$bench_scene" --scenes=01 --rounds=1
[ "$fuzz_scenes" = - ] || run fuzz_scenes "$fuzz_scenes" -rounds=0 "$seed"
grep -q "^studio: hook on clearing the widgets: GameApp::" "$scratch/gravenmoor.shared" ||
  { echo "FAIL gravenmoor names no game's hook on clearing the widgets"; failed=1; }
for other in gv_play bench_scene fuzz_scenes; do
  [ -f "$scratch/$other.shared" ] || continue
  if ! diff -u "$scratch/gravenmoor.shared" "$scratch/$other.shared" >"$scratch/$other.diff"; then
    echo "FAIL $other's start differs from gravenmoor's (- gravenmoor, + $other):"
    sed -n '3,$p' "$scratch/$other.diff" | grep '^[-+]' | sed 's/^/  /'
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every program starts the game as gravenmoor does"
exit "$failed"
