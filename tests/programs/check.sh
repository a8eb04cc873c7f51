# The table tests' one step, sourced by answers.sh and refusals.sh:
#   check CODE STREAM TEXT COMMAND...
# runs COMMAND in the scratch folder ($scratch) and wants exit code CODE and TEXT (a fixed
# string) in STREAM: "out" (stdout; stderr empty), "err" (stderr; stdout empty) or "err+"
# (stderr; stdout may hold progress lines). Failures are counted in $failed.
failed=0
rows=0
check() {
    want_code=$1 stream=$2 text=$3
    shift 3
    rows=$((rows + 1))
    code=0
    (cd "$scratch" && "$@") >"$scratch/.out" 2>"$scratch/.err" </dev/null || code=$?
    problem=
    [ "$code" -eq "$want_code" ] || problem="exit code $code, not $want_code"
    case $stream in
    out) grep -qF -- "$text" "$scratch/.out" || problem="$problem; stdout lacks \"$text\""
         [ -s "$scratch/.err" ] && problem="$problem; stderr is not empty" ;;
    err) grep -qF -- "$text" "$scratch/.err" || problem="$problem; stderr lacks \"$text\""
         [ -s "$scratch/.out" ] && problem="$problem; stdout is not empty" ;;
    err+) grep -qF -- "$text" "$scratch/.err" || problem="$problem; stderr lacks \"$text\"" ;;
    esac
    if [ -n "$problem" ]; then
        failed=$((failed + 1))
        echo "FAIL $(basename "$1") ${*:2}: ${problem#; }"
        sed 's/^/  stdout: /' "$scratch/.out" | head -n 5
        sed 's/^/  stderr: /' "$scratch/.err" | head -n 5
    else
        echo "ok   $(basename "$1") ${*:2}"
    fi
}

finish() {
    echo "$rows rows, $failed failed"
    [ "$failed" -eq 0 ]
}
