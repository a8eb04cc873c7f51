#!/bin/sh
# Usage: bonus_progress.sh <gv_play> <gv_play arguments...>
# Runs gv_play in a user folder of its own and then looks at the player's files: the bonus
# chapter's run keeps its progress in the bonus chapter's save ("<player>_ce.xml", a state of
# that chapter's scenes, 70 to 93), and the main story's save ("_se.xml") holds none of it, as
# the main menu's bonus button plays it. gv_play's output comes first (ctest looks for its PASS).
set -u
play=$1
shift
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
"$play" --user "$user" "$@"
rc=$?
state_of() { sed -n 's/.*<GameApp [^>]*state="\([0-9]*\)".*/\1/p' "$1" | head -1; }
bonus=$(find "$user" -name '*_ce.xml' | head -1)
if [ -z "$bonus" ]; then
  echo "FAIL bonus progress: no bonus chapter's save (*_ce.xml) in the user folder:"
  (cd "$user" && find . -type f)
  exit 1
fi
state=$(state_of "$bonus")
if [ -z "$state" ] || [ "$state" -lt 70 ] || [ "$state" -gt 93 ]; then
  echo "FAIL bonus progress: $(basename "$bonus") holds state \"$state\", no scene of the bonus chapter"
  exit 1
fi
main_states=$(find "$user" -name '*_se.xml' -exec sed -n 's/.*<GameApp [^>]*state="\([0-9]*\)".*/\1/p' {} +)
for s in $main_states; do
  if [ "$s" -ge 70 ] && [ "$s" -le 93 ]; then
    echo "FAIL bonus progress: the main story's save holds the bonus chapter's state $s"
    exit 1
  fi
done
echo "bonus progress: $(basename "$bonus") holds state $state"
exit $rc
