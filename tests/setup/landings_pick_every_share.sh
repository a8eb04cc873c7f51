#!/usr/bin/env bash
# The share the test command runs moves on by one with each landing, whatever count of commits
# the landing adds, and a shallow clone picks the same:
# - the project's own scripts/landings against its history (scripts/test-shares check: the
#   shares the last eight landings' HEADs picked);
# - eight landings of 22 commits each (a merge and 21 commits on the first-parent line), each
#   made in a fresh clone of the landed main that lists itself with `scripts/test-shares land`,
#   each landing's HEAD picked from a shallow clone: all eight shares;
# - faults of the list the check must name, and `land` refusing a second line.
#   landings_pick_every_share.sh ROOT SCRATCH
set -u
root=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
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

# The landed main, as a bare repository the sessions clone and push to.
n=$("$root/scripts/test-shares" count)
origin=$scratch/origin.git
git init -q --bare -b main "$origin"
git clone -q "$origin" "$scratch/first" 2>/dev/null
mkdir -p "$scratch/first/scripts" "$scratch/first/cmake"
cp "$root/scripts/test-shares" "$scratch/first/scripts/"
cp "$root/cmake/GvHelpers.cmake" "$scratch/first/cmake/"
grep '^#' "$root/scripts/landings" >"$scratch/first/scripts/landings"
git -C "$scratch/first" add -A
git -C "$scratch/first" commit -q -m "the tree before the first listed landing"
git -C "$scratch/first" push -q origin main

picks=() commits=()
for ((k = 1; k <= n; k++)); do
  s=$scratch/session$k
  git clone -q "$origin" "$s"
  git -C "$s" checkout -q -b work
  for i in 1 2 3; do git -C "$s" commit -q --allow-empty -m "work $k.$i"; done
  git -C "$s" checkout -q main
  git -C "$s" merge -q --no-ff -m "merge of landing $k's work" work
  for i in $(seq 1 20); do git -C "$s" commit -q --allow-empty -m "landing $k, commit $i"; done
  if ! out=$("$s/scripts/test-shares" land 2>&1); then
    fail "landing $k: scripts/test-shares land: $out"
    break
  fi
  git -C "$s" commit -q -am "landing $k listed"
  git -C "$s" push -q origin main
  git clone -q --depth 1 "file://$origin" "$scratch/shallow$k"
  picks+=("$("$scratch/shallow$k/scripts/test-shares" pick)")
  commits+=("$(git -C "$s" rev-list --count --first-parent HEAD)")
  full=$("$s/scripts/test-shares" pick)
  [ "$full" = "${picks[-1]}" ] || fail "landing $k: the full clone picks $full, the shallow one ${picks[-1]}"
done
by_count=()
for c in "${commits[@]}"; do by_count+=("$((c % n))"); done
echo "eight landings of 22 commits each (first-parent counts ${commits[*]}) picked shares ${picks[*]}" \
  "(the count of commits would pick ${by_count[*]})"
for ((s = 0; s < n; s++)); do
  printf '%s\n' "${picks[@]}" | grep -qx "$s" || fail "no landing of the eight picked share $s"
done
git clone -q "$origin" "$scratch/landed"
out=$("$scratch/landed/scripts/test-shares" check 2>&1) || fail "the eight landings' list: $out"

# Faults of the list, each in a clone of the landed main: how to plant it, and what the check
# says.
plant() { # NAME SNIPPET SAID
  local c=$scratch/fault
  rm -rf "$c" && git clone -q "$origin" "$c"
  git -C "$c" commit -q --allow-empty -m "the next landing's work"
  (cd "$c" && eval "$2") && git -C "$c" commit -q -am "$1"
  local out rc
  out=$("$c/scripts/test-shares" check 2>&1)
  rc=$?
  [ "$rc" = 1 ] || fail "$1: the check ended $rc"
  grep -qF -- "$3" <<<"$out" || fail "$1: no line holding \"$3\" in: $out"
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

# land: one line a landing, whichever commit it is given the second time; never HEAD itself.
c=$scratch/fault
rm -rf "$c" && git clone -q "$origin" "$c"
git -C "$c" commit -q --allow-empty -m "the next landing's work"
out=$("$c/scripts/test-shares" land HEAD 2>&1) && fail "land HEAD was taken"
grep -qF "HEAD itself" <<<"$out" || fail "land HEAD: $out"
"$c/scripts/test-shares" land >/dev/null 2>&1 || fail "land in a fresh clone refused"
git -C "$c" commit -q -am "the landing listed"
git -C "$c" commit -q --allow-empty -m "more of the landing's work"
for again in "" HEAD~1; do
  out=$("$c/scripts/test-shares" land $again 2>&1) && fail "a second land ($again) was taken"
  grep -qF "already" <<<"$out" || fail "a second land ($again): $out"
done

[ "$failed" = 0 ] && echo "landings: every share within $n landings, full clone or shallow"
exit "$failed"
