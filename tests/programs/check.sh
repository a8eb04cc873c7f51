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
    # Read and matched in the shell: a process costs tens of milliseconds on a busy machine,
    # and the tables run hundreds of rows.
    local out='' err=''
    IFS= read -r -d '' out <"$scratch/.out"
    IFS= read -r -d '' err <"$scratch/.err"
    problem=
    [ "$code" -eq "$want_code" ] || problem="exit code $code, not $want_code"
    case $stream in
    out) [[ $out == *"$text"* ]] || problem="$problem; stdout lacks \"$text\""
         [ -n "$err" ] && problem="$problem; stderr is not empty" ;;
    err) [[ $err == *"$text"* ]] || problem="$problem; stderr lacks \"$text\""
         [ -n "$out" ] && problem="$problem; stdout is not empty" ;;
    err+) [[ $err == *"$text"* ]] || problem="$problem; stderr lacks \"$text\"" ;;
    esac
    if [ -n "$problem" ]; then
        failed=$((failed + 1))
        echo "FAIL ${1##*/} ${*:2}: ${problem#; }"
        sed 's/^/  stdout: /' "$scratch/.out" | head -n 5
        sed 's/^/  stderr: /' "$scratch/.err" | head -n 5
    else
        echo "ok   ${1##*/} ${*:2}"
    fi
}

finish() {
    echo "$rows rows, $failed failed"
    [ "$failed" -eq 0 ]
}
