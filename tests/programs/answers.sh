#!/usr/bin/env bash
# What the four programs a player or packager meets answer to help, version and a wrong
# option: usage on stdout and 0, the version, one line on stderr (the reason, and where the
# usage is: a whole usage after it would scroll it off a terminal) and 2. The project's
# scripts answer a wrong word the same way, before any set-up or build (SCRIPTS "-": not
# checked here).
#   answers.sh GRAVENMOOR LOCTOOL CONTENTKIT GV_PLAY DATA SCRATCH SCRIPTS
set -u
game=$1 loctool=$2 contentkit=$3 gv_play=$4 data=$5 scratch=$6 scripts=$7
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
check 2 err "--finish takes chapter, story or bonus, not \"all\"" "$gv_play" --data . --finish all
# A refused value is quoted, whatever it is refused for.
check 2 err "gv_play: --seed takes a number from 1 to 4294967295, not \"abc\" (see --help)" "$gv_play" --data . --seed abc
check 2 err "--reload-part takes K/N, 0 <= K < N <= 1000, not \"3/2\"" "$gv_play" --data . --reload-part 3/2
check 2 err "--seeds takes A-B (or A), A <= B, not \"9-1\"" "$gv_play" --data . --seeds 9-1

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

# The scripts: a wrong word is named in one line on stderr and ends them with 2 before they
# set up, configure or build anything; the words they know go on to that work. Stand-ins for
# cmake, ninja, apt-get, dpkg-query and sudo note each call and end with 97, so nothing is
# installed or built here.
[ "$scripts" != - ] || { finish; exit; }
stubs=$scratch/stand-ins
mkdir -p "$stubs"
printf '#!/bin/sh\necho "${0##*/} $*" >>"%s/called"\nexit 97\n' "$scratch" >"$stubs/stand-in"
chmod +x "$stubs/stand-in"
for tool in cmake ninja apt-get dpkg-query sudo; do ln -sf stand-in "$stubs/$tool"; done
# A wrong word: one line naming it, 2, and no stand-in called.
script_refuses() { # TEXT SCRIPT ARGS...
    local text=$1 script=$2
    shift 2
    rm -f "$scratch/called"
    PATH="$stubs:$PATH" check 2 err "$text" "$scripts/$script" "$@"
    [ "$(wc -l <"$scratch/.err")" -eq 1 ] ||
        { failed=$((failed + 1)); echo "FAIL $script $*: $(wc -l <"$scratch/.err") lines on stderr, not 1"; }
    [ ! -e "$scratch/called" ] ||
        { failed=$((failed + 1)); echo "FAIL $script $*: called $(head -1 "$scratch/called" | cut -c1-60) before refusing"; }
}
# Help: the script's usage on stdout and 0, no stand-in called (the whole clang build came
# before ctest's own help in scripts/sanitize).
script_helps() { # SCRIPT ARGS...
    local script=$1 name=scripts/$1
    shift
    [[ $script != ../* ]] || name=${script#../}
    rm -f "$scratch/called"
    PATH="$stubs:$PATH" check 0 out "Usage: $name" "$scripts/$script" "$@"
    [ ! -e "$scratch/called" ] ||
        { failed=$((failed + 1)); echo "FAIL $script $*: called $(head -1 "$scratch/called" | cut -c1-60) before its help"; }
}
for script in build check-layers fuzz gallery run sanitize setup test test-shares ../.ci/run; do
    script_helps "$script" --help
    script_helps "$script" -h
done
script_helps sanitize -R gv_files_tests --help
script_helps test --full -h
script_helps run --frames 3 -editor --help
# scripts/run lists the game's words without a build.
script_helps run --help
grep -q -- "-demofile=<FILE> .*the demo file to record or play" "$scratch/.out" ||
    { failed=$((failed + 1)); echo "FAIL run --help does not list the game's switches"; }
# Words it knows: on to the set-up or the build (a stand-in called), whatever the stand-in's
# failure then ends it with.
script_goes_on() { # SCRIPT ARGS...
    local script=$1 code=0
    shift
    rows=$((rows + 1))
    rm -f "$scratch/called"
    (cd "$scratch" && PATH="$stubs:$PATH" "$scripts/$script" "$@") >"$scratch/.out" 2>"$scratch/.err" </dev/null || code=$?
    if [ "$code" = 2 ] || [ ! -e "$scratch/called" ]; then
        failed=$((failed + 1))
        echo "FAIL $script $*: ended $code without setting up or building anything"
        sed 's/^/  stderr: /' "$scratch/.err" | head -n 5
    else
        echo "ok   $script $* (on to: $(head -1 "$scratch/called" | cut -c1-60))"
    fi
}
script_refuses 'test-shares: unknown command "bogus"' test-shares bogus
script_refuses 'test-shares: no command given' test-shares
script_refuses 'test-shares: pick takes no argument, not "3"' test-shares pick 3
script_refuses 'test-shares: benches takes a share number 0 to' test-shares benches 99
script_refuses 'check-layers: unknown option "--bogus"' check-layers --bogus
script_refuses 'check-layers: no folder "no-such-tree"' check-layers no-such-tree
script_refuses 'fuzz: the seconds per target are a whole number above 0, not "abc"' fuzz abc
script_refuses 'fuzz: the seconds per target are a whole number above 0, not "0"' fuzz 0
script_refuses 'fuzz: no fuzz target "fuzz_bogus"' fuzz 10 fuzz_bogus
script_refuses 'test: unknown argument "--ful"' test --ful
script_refuses 'test: one argument at most, not also "x"' test --full x
script_refuses 'setup: unknown argument "--test"' setup --test
script_refuses 'build: "--bogus" is no CMake setting' build --bogus
script_refuses 'build: "Release" is no CMake setting' build Release
script_refuses 'gallery: no folder given' gallery
script_refuses 'gallery: unknown option "--bogus"' gallery --bogus
script_refuses 'sanitize: unknown ctest option "--bogus"' sanitize --bogus
script_refuses 'sanitize: "gv_files_tests" is no option' sanitize gv_files_tests
script_refuses 'sanitize: -R needs a value' sanitize -R
script_refuses 'run: gravenmoor has no option --bogus' run --bogus
script_refuses 'run: gravenmoor has no switch "-edtor"' run -edtor
script_refuses 'run: gravenmoor has no switch "--help"' run -- --help
script_refuses 'run: --frames needs a value (N)' run --frames
script_refuses 'run: --data needs a value (FOLDER)' run -editor --data
script_refuses 'run: --verbose takes no value' run --verbose=yes
script_refuses 'run: --help takes no value' run --help=yes
script_refuses '.ci/run: it takes no argument, not "--full"' ../.ci/run --full
# scripts/run reads the game's words from the list the game's parser is built from: a line
# it cannot read is named, with the list, rather than a good word refused.
tree=$scratch/damaged-tree
mkdir -p "$tree/scripts" "$tree/game"
cp "$scripts/run" "$tree/scripts/"
{ cat "$scripts/../game/CommandWords.txt" && echo "option --frames"; } >"$tree/game/CommandWords.txt"
lines=$(wc -l <"$tree/game/CommandWords.txt")
rm -f "$scratch/called"
PATH="$stubs:$PATH" check 1 err "run: cannot check the words against gravenmoor's list: line $lines of $tree/game/CommandWords.txt is of neither form" "$tree/scripts/run" -editor
[ ! -e "$scratch/called" ] || { failed=$((failed + 1)); echo "FAIL run with a damaged list: went on to $(head -1 "$scratch/called")"; }
# Every option and switch the game's help lists goes past scripts/run's check, with a value
# where it takes one: the check reads the game's own tables.
game_words=()
while read -r word value _; do
    case "$word" in --help,* | --version | -h*) continue ;; esac
    word=${word//<N>/3} && word=${word//<FILE>/x} && word=${word//<FOLDER>/x}
    game_words+=("$word")
    [[ "$word" == --* && "$value" =~ ^[A-Z]+$ ]] && game_words+=(x)
done < <("$game" --help | grep '^  -')
[ "${#game_words[@]}" -gt 20 ] || { failed=$((failed + 1)); echo "FAIL the game's help lists ${#game_words[@]} words"; }
script_goes_on run "${game_words[@]}"
script_goes_on sanitize -R gv_files_tests -j3 --output-on-failure -LE '^share_(1|2)$' --no-tests=error
script_goes_on fuzz 5 fuzz_xml fuzz_scenes
script_goes_on build -DGV_TESTS=ON -UGV_BENCH
script_goes_on gallery "$scratch/shots"
script_goes_on setup --tests
finish
