#!/usr/bin/env bash
# gv_test_runner, run as ctest runs a unit-test executable, on gv_crash_demo: a case that ends
# the process is named by its case (and how it ended), the failing case after it is named,
# every other case runs exactly once, and the result fails; with no crash it stays one process.
# A case that never ends is named once the runner's case limit (2 s here) has passed, and
# ended with what it started; a suite whose set-up hangs (each case's, or the one-time one) is
# given up, the other suites run; past the run's limit (or ahead of ctest's, GV_TEST_TIMEOUT)
# the run ends, the case named. Programs a case leaves running as its process ends are named
# with the case at once, asked to stop, killed if they do not, and fail the run.
# The runner's wrong start is one line and exit 2 (usage).
#   crash_is_named.sh RUNNER DEMO green|segv|abort|exit|hang|twice|setup|shard|leave|leftover|reader|suite_hang|run_limit|usage
# GV_SANITIZE=1: the demo is built under ASan, which ends a SIGSEGV with its report and exit 1.
set -u
runner=$1 demo=$2 mode=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL ($mode): $*"; failed=1; }
stuck="Stuck.One Stuck.Two Stuck.Three Stuck.Four Stuck.Five"
all="Planted.Crash Planted.AfterTheCrash Later.Fails Later.Passes $stuck Fixture.Case Again.CrashesToo Again.Passes Again.PassesToo"

# run [env...] -- [args...]: the runner on the demo; output in $out, exit code in $rc.
# $runner_args go to the runner itself.
runner_args=()
run() {
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    : >"$scratch/log"
    # The order is the demo's own (scripts/sanitize shuffles): the counts of processes rest on it.
    mkdir -p "$scratch/tmp"
    # The runner's own end is waited for, not its output's: a program left running that held
    # the output open would keep this waiting, where the runner is to name it.
    env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHUFFLE -u GV_TEST_TIMEOUT GV_DEMO_LOG="$scratch/log" \
        TMPDIR="$scratch/tmp" "${envs[@]}" "$runner" "${runner_args[@]}" "$demo" --gtest_brief=1 "$@" >"$scratch/out" 2>&1 &
    wait $!
    rc=$?
    out=$(cat "$scratch/out")
    # The scratch folders of processes that died or hung are gone too.
    left=$(ls "$scratch/tmp")
    [ -z "$left" ] || fail "left in the scratch folder: $left"
}
# The cases the log holds, sorted, each once; and how many processes ran them.
ran() { awk '{ print $1 }' "$scratch/log" | sort | tr '\n' ' '; }
processes() { awk '{ print $2 }' "$scratch/log" | sort -u | wc -l; }
sorted() { tr ' ' '\n' <<<"$*" | grep . | sort | tr '\n' ' '; }
says() { grep -qF -- "$1" <<<"$out" || fail "the log does not say \"$1\""; }
says_not() { ! grep -qF -- "$1" <<<"$out" || fail "the log says \"$1\""; }
# Every case once; the crashed ones in processes of their own, the cases after them in new ones.
every_case_once() {
    [ "$(ran)" = "$(sorted $all)" ] || fail "cases run: $(ran), not each of $all once"
    [ "$(processes)" = "$1" ] || fail "$(processes) processes ran the cases, not $1"
    [ "$rc" != 0 ] || fail "the runner passed"
}
# The programs a case started (their ids beside the log) are gone as the runner ends: it waits
# for their end and reaps them (what outlived it would be init's, found here and ended).
helpers() { cat "$scratch/log.helper" 2>/dev/null; }
helpers_gone() {
    local helper
    for helper in $(helpers); do
        if [ -e "/proc/$helper" ]; then
            fail "the case's program $helper is left behind ($(awk '/^State:/ { print $2 }' "/proc/$helper/status" 2>/dev/null))"
            kill -9 "$helper" 2>/dev/null
        fi
    done
}
segv_reason=SIGSEGV
[ "${GV_SANITIZE:-0}" = 1 ] && segv_reason="exited with code 1"

case "$mode" in
green)
    run -- --gtest_filter=-Later.Fails
    [ "$rc" = 0 ] || fail "a green run ended with $rc"
    [ "$(processes)" = 1 ] || fail "a green run took $(processes) processes"
    [ "$(ran)" = "$(sorted ${all/Later.Fails/})" ] || fail "a green run ran $(ran)"
    says_not "gv_crash_demo:"
    # A failing case is gtest's to name: still one process.
    run --
    [ "$rc" = 1 ] || fail "a failing case ended with $rc, not 1"
    [ "$(processes)" = 1 ] || fail "a failing case took $(processes) processes"
    says "[  FAILED  ] Later.Fails"
    says_not "gv_crash_demo:"
    ;;
segv | abort | exit)
    case "$mode" in
    segv) reason=$segv_reason ;;
    abort) reason=SIGABRT ;;
    exit) reason="exited with code 3" ;;
    esac
    run GV_DEMO_CRASH="$mode" --
    says "gv_crash_demo: Planted.Crash crashed ($reason)"
    says "[  FAILED  ] Later.Fails"
    says "gv_crash_demo: 11 of 13 cases passed in 2 processes; crashed: Planted.Crash ($reason); failed: Later.Fails"
    every_case_once 2
    ;;
hang)
    runner_args=(--case-limit=2)
    # No limit is no limit: a green run under it stays one process.
    run -- --gtest_filter=-Later.Fails
    [ "$rc" = 0 ] || fail "a green run under a limit ended with $rc"
    rm -f "$scratch/log.helper"
    run GV_DEMO_CRASH=hang --
    says "gv_crash_demo: Planted.Crash hung: no end after 2 s"
    says "[  FAILED  ] Later.Fails"
    says "gv_crash_demo: 11 of 13 cases passed in 2 processes; hung: Planted.Crash; failed: Later.Fails"
    every_case_once 2
    [ -n "$(helpers)" ] || fail "the hung case started no helper"
    helpers_gone
    # Ended with the case as its group's: not named as left running.
    says_not "left running"
    ;;
leave)
    # A case returns leaving two programs running, one in the process group and one moved out
    # of it; a failing case comes after it. Without the runner ending them they would hold the
    # output (this script's and ctest's) open for good.
    rm -f "$scratch/log.helper"
    run GV_DEMO_CRASH=leave --
    [ "$(helpers | wc -l)" = 2 ] || fail "the case started $(helpers | wc -l) programs, not 2"
    for helper in $(helpers); do
        grep -qE "gv_crash_demo: left running as its test process ended: pid $helper \(sleep 10000[01]\), started in Planted.Crash; asked to stop" <<<"$out" ||
            fail "the program $helper is not named as left running by Planted.Crash"
    done
    says "[  FAILED  ] Later.Fails"
    says "gv_crash_demo: 12 of 13 cases passed in 1 process; failed: Later.Fails; left running: sleep 1000"
    [ "$(ran)" = "$(sorted $all)" ] || fail "cases run: $(ran)"
    [ "$rc" != 0 ] || fail "the runner passed"
    # Reaped by the runner as well: not even a zombie is left to init.
    helpers_gone
    ;;
leftover)
    # One program a case leaves, run by a filter for it and a failing case: named with its case
    # at once, asked to stop, ended (killed when it does not heed), the case after it counted.
    # late ends by itself 3 s on: named all the same. server removes its lock file when asked.
    for row in late forever deaf server; do
        rm -f "$scratch/log.helper" "$scratch/log.lock"
        started=$(date +%s%N)
        run GV_DEMO_CRASH=$row -- --gtest_filter=Planted.Crash:Later.Fails
        took=$((($(date +%s%N) - started) / 1000000))
        helper=$(helpers)
        [ "$(helpers | wc -l)" = 1 ] || fail "row $row: the case started $(helpers | wc -l) programs, not 1"
        grep -qE "^gv_crash_demo: left running as its test process ended: pid $helper \(.+\), started in Planted.Crash; asked to stop$" <<<"$out" ||
            fail "row $row: the program $helper is not named as left running by Planted.Crash"
        says "[  FAILED  ] Later.Fails"
        says "gv_crash_demo: 1 of 2 cases passed in 1 process; failed: Later.Fails; left running: "
        [ "$(ran)" = "$(sorted Planted.Crash Later.Fails)" ] || fail "row $row: cases run: $(ran)"
        [ "$rc" = 1 ] || fail "row $row: the runner ended with $rc, not 1"
        if [ $row = deaf ]; then
            says "gv_crash_demo: pid $helper did not stop when asked: killed"
        else
            says_not "did not stop when asked"
        fi
        [ $row != server ] || [ ! -e "$scratch/log.lock" ] || fail "row $row: its lock file is left: it was not asked to stop"
        helpers_gone
        echo "row $row: the runner took $took ms"
    done
    ;;
reader)
    # A program fed through a pipe by the case's process (as a sanitizer runtime feeds its
    # symbolizer) sees its input end with that process and ends a moment later: it is waited
    # for, not named. One that stays after its input's end is named after the grace and killed.
    for row in reader deafreader; do
        rm -f "$scratch/log.helper"
        run GV_DEMO_CRASH=$row -- --gtest_filter=Planted.Crash:Later.Fails
        helper=$(helpers)
        says "[  FAILED  ] Later.Fails"
        [ "$rc" = 1 ] || fail "row $row: the runner ended with $rc, not 1"
        if [ $row = reader ]; then
            says_not "left running"
            says_not "did not stop when asked"
        else
            grep -qE "^gv_crash_demo: left running as its test process ended: pid $helper \(.+\), started in Planted.Crash; asked to stop$" <<<"$out" ||
                fail "row $row: the program $helper is not named as left running by Planted.Crash"
            says "gv_crash_demo: pid $helper did not stop when asked: killed"
        fi
        helpers_gone
    done
    ;;
usage)
    # A wrong option is said in one line with the right form, exit 2, and nothing runs.
    for wrong in --case-limt=5 --case-limit=soon --programm; do
        GV_DEMO_LOG="$scratch/log" "$runner" $wrong "$demo" >"$scratch/out" 2>"$scratch/err"
        rc=$?
        [ "$rc" = 2 ] || fail "$wrong: exit $rc, not 2"
        [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$wrong: $(wc -l <"$scratch/err") lines, not one"
        grep -qE "^gv_test_runner: .*${wrong} .*\(usage: gv_test_runner .*PROGRAM .*\)$" "$scratch/err" ||
            fail "$wrong: said $(cat "$scratch/err")"
        [ ! -s "$scratch/out" ] && [ ! -e "$scratch/log" ] || fail "$wrong: the demo ran"
    done
    "$runner" --help >"$scratch/out" 2>"$scratch/err"
    rc=$?
    [ "$rc" = 0 ] || fail "--help: exit $rc"
    grep -q "^usage: gv_test_runner " "$scratch/out" && [ ! -s "$scratch/err" ] || fail "--help said $(cat "$scratch/out" "$scratch/err")"
    out=$(cat "$scratch/err")
    ;;
suite_hang)
    # Each case's set-up of a suite of five hangs, and another suite's one-time set-up: each
    # named once, their cases not run, every other case run.
    runner_args=(--case-limit=2)
    run GV_DEMO_HANG_SETUP=1 GV_DEMO_CRASH_SETUP=hang --
    says "gv_crash_demo: Stuck.One hung: no end after 2 s"
    says "gv_crash_demo: Stuck.Two hung: no end after 2 s, the suite's second case to hang: its set-up (or what its cases share) hangs, its 3 other cases are not run"
    says "gv_crash_demo: Fixture's set-up hung: no end after 2 s"
    says "gv_crash_demo: 6 of 13 cases passed in 4 processes; hung: Stuck.One, Stuck.Two, Fixture's set-up; failed: Later.Fails; not run: Stuck.Three, Stuck.Four, Stuck.Five, Fixture.Case"
    expected="Planted.Crash Planted.AfterTheCrash Later.Fails Later.Passes Again.CrashesToo Again.Passes Again.PassesToo"
    [ "$(ran)" = "$(sorted $expected)" ] || fail "cases run: $(ran), not each of $expected once"
    [ "$rc" = 1 ] || fail "the runner ended with $rc, not its own 1"
    ;;
run_limit)
    # No case limit; the run's own limit (3 s here) ends a hung case, names it and runs no more.
    runner_args=(--run-limit=3)
    rm -f "$scratch/log.helper"
    run GV_DEMO_CRASH=hang --
    says "gv_crash_demo: Planted.Crash hung: the run's limit of 3 s passed"
    says "gv_crash_demo: the run's limit of 3 s passed: the 12 cases left are not run"
    says "gv_crash_demo: 0 of 13 cases passed in 1 process; hung: Planted.Crash; not run: Planted.AfterTheCrash,"
    [ "$rc" = 1 ] || fail "the runner ended with $rc, not its own 1"
    helpers_gone
    # ctest's own limit on the test, told the runner, stands for its default run limit, to end
    # 10 s before it.
    runner_args=(--default-run-limit=600)
    rm -f "$scratch/log.helper"
    run GV_DEMO_CRASH=hang GV_TEST_TIMEOUT=13 --
    says "gv_crash_demo: Planted.Crash hung: the run's limit of 3 s passed"
    [ "$rc" = 1 ] || fail "under ctest's limit the runner ended with $rc, not its own 1"
    helpers_gone
    ;;
twice)
    run GV_DEMO_CRASH=segv GV_DEMO_CRASH_AGAIN=abort --
    says "gv_crash_demo: Planted.Crash crashed ($segv_reason)"
    says "gv_crash_demo: Again.CrashesToo crashed (SIGABRT)"
    says "crashed: Planted.Crash ($segv_reason), Again.CrashesToo (SIGABRT); failed: Later.Fails"
    every_case_once 3
    ;;
setup)
    run GV_DEMO_CRASH_SETUP=1 --
    says "gv_crash_demo: Fixture's set-up crashed (SIGABRT)"
    says "gv_crash_demo: 11 of 13 cases passed in 2 processes; crashed: Fixture's set-up (SIGABRT); failed: Later.Fails; not run: Fixture.Case"
    [ "$(ran)" = "$(sorted ${all/Fixture.Case/})" ] || fail "cases run: $(ran)"
    [ "$(processes)" = 2 ] || fail "$(processes) processes ran the cases, not 2"
    [ "$rc" != 0 ] || fail "the runner passed"
    ;;
shard)
    # The rerun runs the rest of its own gtest shard, not the other shards' cases, shuffled too.
    for index in 0 1; do
        run GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$index --
        expected=$(ran)
        [ -n "$expected" ] || fail "shard $index ran no case"
        run GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$index GTEST_SHUFFLE=1 GV_DEMO_CRASH=segv \
            GV_DEMO_CRASH_AGAIN=abort --
        [ "$(ran)" = "$expected" ] || fail "shard $index with crashes ran $(ran), not $expected"
    done
    ;;
*)
    echo "crash_is_named.sh: no mode \"$mode\"" >&2
    exit 2
    ;;
esac
if [ "$failed" != 0 ]; then
    echo "--- the runner's last log:"
    printf '%s\n' "$out"
    exit 1
fi
echo "PASS ($mode)"
