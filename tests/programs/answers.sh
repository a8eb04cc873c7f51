#!/usr/bin/env bash
# What the four programs a player or packager meets answer to help, version and a wrong
# option: usage on stdout and 0, the version, one line on stderr (the reason, and where the
# usage is: a whole usage after it would scroll it off a terminal) and 2.
#   answers.sh GRAVENMOOR LOCTOOL CONTENTKIT GV_PLAY DATA SCRATCH
set -u
game=$1 loctool=$2 contentkit=$3 gv_play=$4 data=$5 scratch=$6
rm -rf "$scratch" && mkdir -p "$scratch"
. "$(dirname "$0")/check.sh"

for p in "$game" "$loctool" "$contentkit" "$gv_play"; do
    name=$(basename "$p")
    check 0 out "Usage: $name" "$p" --help
    check 0 out "Usage: $name" "$p" -h
    check 0 out "  --help, -h" "$p" -h
    check 0 out "$name 1." "$p" --version
    check 2 err "$name: unknown option --bogus" "$p" --bogus
    check 2 err "$name: unknown option --bogus (see --help)" "$p" --bogus
    [ "$(wc -l <"$scratch/.err")" -eq 1 ] || { failed=$((failed + 1)); echo "FAIL $name --bogus: $(wc -l <"$scratch/.err") lines on stderr, not 1"; }
    check 2 err "--help takes no value" "$p" --help=yes
done
# The first of help and version wins; a wrong option anywhere still ends with 2.
check 0 out "Usage: gravenmoor" "$game" -screen3 -h --version
check 0 out "gravenmoor 1." "$game" --version --help
check 2 err "--frames needs a value" "$game" --frames
check 2 err "--frames needs a whole number" "$game" --frames=many
check 2 err "unknown option --bogus" "$game" --help --bogus
# Every usage error of each program is one line, those the programs find themselves too.
for args in "$game --frames" "$game -bogus" "$loctool -imprt" "$contentkit" "$gv_play x.play" "$gv_play --data . --finish all"; do
    check 2 err " (see --help)" $args
    [ "$(wc -l <"$scratch/.err")" -eq 1 ] || { failed=$((failed + 1)); echo "FAIL $args: $(wc -l <"$scratch/.err") lines on stderr, not 1"; }
done
# The game's one-dash switches are not options: help ends before any switch is acted on.
check 0 out "-makegroup" "$game" -makegroup --help
check 2 err "--data needs a value" "$loctool" -export --data
check 2 err "unknown argument \"-imprt\"" "$loctool" -imprt
check 2 err "no tool switch given" "$loctool"
check 2 err "a manifest folder and a data folder are needed" "$contentkit"
check 2 err "too many arguments: \"c\"" "$contentkit" a b c
check 2 err "contentkit: unknown option -x (a folder whose name begins with \"-\" is written ./-x)" "$contentkit" -x out
check 2 err "a data folder is needed" "$gv_play" x.play
check 2 err "unknown option -x" "$gv_play" --data . -x
check 2 err "--finish takes chapter, story or bonus" "$gv_play" --data . --finish all

# Nothing to do: no frames to draw, a shot or a time limit without a run they shape.
check 2 err "--frames needs a whole number above 0" "$game" --frames 0
check 2 err "--screenshot needs --frames N" "$game" --screenshot a.png
check 2 err "--time-limit needs --frames N" "$game" --time-limit 9
check 2 err "--time-limit needs a number of seconds above 0, not \"0\"" "$game" --frames 1 --time-limit 0
# "--" ends the options: what follows is the program's operand, and named when it is none.
check 2 err "unknown switch \"--help\"" "$game" -- --help
check 2 err "unknown argument \"--version\"" "$loctool" -- --version
check 1 err "the manifest folder --a: it is missing" "$contentkit" -- --a --b
check 2 err "an empty argument is no switch" "$game" ""
check 2 err "unknown argument \"\"" "$loctool" ""
check 2 err "an empty argument is no folder" "$contentkit" "" out
# One content tool at a time.
check 2 err "two content tools, -makegroup and -packscr" "$game" -makegroup -packscr
check 2 err "two tool switches, -showdup and -decipher" "$loctool" -showdup -decipher

# No real screen ends the game at once with one line and 1: a DISPLAY or WAYLAND_DISPLAY
# naming nothing (SDL would fall back to its offscreen driver and run windowless for ever),
# GV_BACKEND=sdl without a display, and a GV_BACKEND that names no back end.
screenless() {
    want=$1 && shift
    check 1 err "$want" env -u DISPLAY -u WAYLAND_DISPLAY -u GV_BACKEND -u SDL_VIDEODRIVER \
        XDG_RUNTIME_DIR="$scratch" "$@" timeout 30 "$game" --data "$data"
    lines=$(wc -l <"$scratch/.err")
    [ "$lines" -eq 1 ] || { failed=$((failed + 1)); echo "FAIL $* : $lines lines on stderr, not 1"; }
}
screenless "SDL found only its \"offscreen\" video driver" DISPLAY=:987
screenless "SDL found only its \"offscreen\" video driver" WAYLAND_DISPLAY=gv-no-such-socket
screenless "SDL found only its \"offscreen\" video driver" GV_BACKEND=sdl DISPLAY=:987
screenless "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" GV_BACKEND=sdl
screenless "GV_BACKEND=\"bogus\" names no back end: it takes sdl (a window) or headless" GV_BACKEND=bogus
screenless "no display to open the window on" GV_BACKEND=
finish
