#!/usr/bin/env bash
# The share the test command runs moves on by one with each landing, whatever count of commits
# the landing adds, and a shallow clone picks the same:
# - the project's own scripts/landings against its history (scripts/test-shares check);
# - eight landings of 22 commits each (a merge and 21 commits on the first-parent line), each
#   listing the HEAD its work began from: their HEADs pick all eight shares, the last one's
#   from a shallow clone too;
# - ten landings of which two added no line: the check names list positions, not what the
#   landings ran, and says such a landing cannot be seen;
# - faults of the list the check must name, and `land` in a fresh clone listing where main
#   began there, refusing HEAD and a second line.
# The picks rest on the count of lines and the list, not on what the commits hold, so every
# landing's commits come from one git fast-import stream in one process.
#   landings_pick_every_share.sh ROOT SCRATCH
set -u
# The picks are the landings' own: a share asked for by hand (as a failed run's advice to
# re-run it sets it) would answer every pick.
unset GV_TEST_SHARE
root=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
export LC_ALL=C GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=lander GIT_AUTHOR_EMAIL=lander@localhost
export GIT_COMMITTER_NAME=lander GIT_COMMITTER_EMAIL=lander@localhost
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  out=$("$root/scripts/test-shares" check 2>&1) || fail "the project's scripts/landings:"
  printf '%s\n' "$out"
else
  echo "not a git clone: the project's own list is not held to a history"
fi

n=$("$root/scripts/test-shares" count)
repo=$scratch/landed
git init -q -b main "$repo"

# The stream: fast-import as a co-process, asked for a commit's id (get-mark) where a landings
# line needs it.
coproc FI { git -C "$repo" fast-import --quiet --done; }
to=${FI[1]} from=${FI[0]}
mark=0 when=1765000000
data() { printf 'data %d\n%s\n' "${#1}" "$1" >&"$to"; }
# commit REF MESSAGE [from|merge MARK]...: the new commit's mark in $mark; its file changes
# may follow.
commit() {
  local ref=$1 message=$2
  shift 2
  mark=$((mark + 1)) when=$((when + 60))
  printf 'commit %s\nmark :%d\ncommitter lander <lander@localhost> %d +0000\n' "$ref" "$mark" "$when" >&"$to"
  data "$message"
  while [ "$#" -gt 0 ]; do
    printf '%s :%d\n' "$1" "$2" >&"$to"
    shift 2
  done
}
id_of() {
  printf 'get-mark :%d\n' "$1" >&"$to"
  read -r -u "$from" id
}
# scripts/landings as the landing's commit leaves it: the header and the lines so far.
header=$(grep '^#' "$root/scripts/landings")
landings_file() {
  printf 'M 100644 inline scripts/landings\n' >&"$to"
  data "$header"$'\n'"$1${1:+$'\n'}"
}
commit refs/heads/main "the tree before the first listed landing"
for f in scripts/test-shares cmake/GvHelpers.cmake; do
  printf 'M %s inline %s\n' "$([ -x "$root/$f" ] && echo 100755 || echo 100644)" "$f" >&"$to"
  data "$(cat "$root/$f")"$'\n'
done
landings_file ""
root_mark=$mark

# Eight landings on main: a merge of three commits of work, twenty commits, and the commit
# that lists where the landing's work began (`scripts/test-shares land` writes that line).
began=$root_mark lines=""
for ((k = 1; k <= n; k++)); do
  commit "refs/heads/work$k" "work $k.1" from "$began"
  commit "refs/heads/work$k" "work $k.2"
  commit "refs/heads/work$k" "work $k.3"
  commit refs/heads/main "merge of landing $k's work" from "$began" merge "$mark"
  for ((i = 1; i <= 20; i++)); do commit refs/heads/main "landing $k, commit $i"; done
  id_of "$began"
  lines="$lines${lines:+$'\n'}$id landing $k"
  commit refs/heads/main "landing $k listed"
  landings_file "$lines"
  printf 'reset refs/heads/landed%d\nfrom :%d\n\n' "$k" "$mark" >&"$to"
  began=$mark
done

# Ten landings of two commits each on their own line, the 3rd and the 7th without their line.
forgot=" 3 7 " began=$root_mark lines="" held=0 ran=()
for ((k = 1; k <= 10; k++)); do
  commit refs/heads/forgetful "forgetful landing $k's work" from "$began"
  if [[ "$forgot" != *" $k "* ]]; then
    id_of "$began"
    lines="$lines${lines:+$'\n'}$id forgetful landing $k" held=$((held + 1))
    commit refs/heads/forgetful "forgetful landing $k listed"
    landings_file "$lines"
  fi
  ran+=("$((held % n))")
  began=$mark
done
printf 'done\n' >&"$to"
wait "$FI_PID" || fail "git fast-import ended $?"

picks=() commits=()
for ((k = 1; k <= n; k++)); do
  git -C "$repo" checkout -q -f "landed$k"
  picks+=("$("$repo/scripts/test-shares" pick)")
  commits+=("$(git -C "$repo" rev-list --count --first-parent HEAD)")
done
# A shallow clone has no history to count: it picks from the list alone.
git clone -q --depth 1 --branch "landed$n" "file://$repo" "$scratch/shallow"
shallow=$("$scratch/shallow/scripts/test-shares" pick)
[ "$shallow" = "${picks[-1]}" ] || fail "the last landing: the full clone picks ${picks[-1]}, a shallow one $shallow"
git -C "$repo" checkout -q -f main
by_count=()
for c in "${commits[@]}"; do by_count+=("$((c % n))"); done
echo "eight landings of 22 commits each (first-parent counts ${commits[*]}) picked shares ${picks[*]}" \
  "(the count of commits would pick ${by_count[*]})"
for ((s = 0; s < n; s++)); do
  [[ " ${picks[*]} " == *" $s "* ]] || fail "no landing of the eight picked share $s"
done
out=$("$repo/scripts/test-shares" check 2>&1) || fail "the eight landings' list: $out"

# A landing that added no line: the check passes (it cannot see one), names positions, and
# says it cannot see such a landing.
git -C "$repo" checkout -q -f forgetful
out=$("$repo/scripts/test-shares" check 2>&1) || fail "the forgetful landings' list: $out"
echo "ten landings, the 3rd and the 7th without their line, ran shares ${ran[*]}; the check said:"
printf '%s\n' "$out"
for said in "by position, lines 1 to 8 give shares 0 1 2 3 4 5 6 7" \
  "a landing that added no line cannot be seen in the history"; do
  [[ "$out" == *"$said"* ]] || fail "the forgetful landings' check: no line holding \"$said\""
done
[[ "$out" == *"landings' HEADs"* || "$out" == *"landings in a row run every share"* ]] &&
  fail "the forgetful landings' check tells the listed positions as what the landings ran"

# Faults of the list, each planted on the landed main: how to plant it, and what the check
# says.
plant() { # NAME SNIPPET SAID
  git -C "$repo" checkout -q -f -B fault main
  git -C "$repo" commit -q --allow-empty -m "the next landing's work"
  (cd "$repo" && eval "$2") && git -C "$repo" commit -q -am "$1"
  local out rc
  out=$("$repo/scripts/test-shares" check 2>&1)
  rc=$?
  [ "$rc" = 1 ] || fail "$1: the check ended $rc"
  [[ "$out" == *"$3"* ]] || fail "$1: no line holding \"$3\" in: $out"
}
plant "a line listed twice" \
  'grep -m1 "^[0-9a-f]" scripts/landings >>scripts/landings' "listed twice"
plant "a landing's line dropped" \
  'awk "/^[0-9a-f]/ && ++i == 3 { next } 1" scripts/landings >t && mv t scripts/landings' "the list held"
plant "a commit beside the first-parent line" \
  'echo "$(git rev-parse "$(git rev-list --merges -1 HEAD)^2") beside" >>scripts/landings' \
  "not on HEAD's first-parent line"
plant "a landing older than the one before it" \
  'git rev-parse HEAD~30 >>scripts/landings' "is not newer than the line before it"
git -C "$repo" checkout -q -f main

# land in a fresh clone: where main began there, once; never HEAD itself.
c=$scratch/fresh
git clone -q "$repo" "$c"
git -C "$c" commit -q --allow-empty -m "the next landing's work"
out=$("$c/scripts/test-shares" land HEAD 2>&1) && fail "land HEAD was taken"
[[ "$out" == *"HEAD itself"* ]] || fail "land HEAD: $out"
"$c/scripts/test-shares" land >/dev/null 2>&1 || fail "land in a fresh clone refused"
listed=$("$c/scripts/test-shares" listed | tail -1)
[ "$listed" = "$(git -C "$repo" rev-parse main)" ] ||
  fail "land in a fresh clone listed ${listed:0:8}, not $(git -C "$repo" rev-parse --short=8 main), where main began there"
git -C "$c" commit -q -am "the landing listed"
git -C "$c" commit -q --allow-empty -m "more of the landing's work"
for again in "" HEAD~1; do
  out=$("$c/scripts/test-shares" land $again 2>&1) && fail "a second land ($again) was taken"
  [[ "$out" == *already* ]] || fail "a second land ($again): $out"
done

[ "$failed" = 0 ] && echo "landings: every share within $n landings, full clone or shallow"
exit "$failed"
