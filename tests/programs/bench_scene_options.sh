#!/usr/bin/env bash
# bench_scene's answers to wrong options: one line on stderr (the reason, see --help) and 2, before
# the game starts (each row costs a few milliseconds, not a scene walk).
#   bench_scene_options.sh BENCH_SCENE SCRATCH
set -u
bench=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
. "$(dirname "$0")/check.sh"

check 0 out "Usage: bench_scene" "$bench" --help
check 2 err "bench_scene: unknown option --bogus" "$bench" --bogus
check 2 err "bench_scene: unknown option --bogus (see --help)" "$bench" --bogus
check 2 err "--rounds takes a number from 1 to 1000, not \"abc\"" "$bench" --rounds=abc
check 2 err "--rounds takes a number from 1 to 1000, not \"0\"" "$bench" --rounds=0
check 2 err "--rounds takes a number from 1 to 1000, not \"3x\"" "$bench" --rounds 3x
check 2 err "--rounds needs a value" "$bench" --rounds
check 2 err "--scenes: no scene \"99X\" in the catalogue" "$bench" --scenes=01,99X
check 2 err "--scenes: no scene \"\" in the catalogue" "$bench" --scenes=
check 2 err "--desktop takes WIDTHxHEIGHT, each from 1 to 16384, not \"12x\"" "$bench" --desktop=12x
check 2 err "--desktop takes WIDTHxHEIGHT, each from 1 to 16384, not \"0x768\"" "$bench" --desktop=0x768
check 2 err "--paced takes seconds from 1 to 3600, not \"soon\"" "$bench" --paced=soon
check 2 err "--window takes no value" "$bench" --window=1
check 2 err "unexpected argument \"01\"" "$bench" 01
check 2 err "unexpected argument \"\"" "$bench" ''
# A wrong option of our own ends the run even beside Google Benchmark's.
check 2 err "unknown option --benchmark" "$bench" --benchmark --benchmark_filter=none
finish
