# Sourced: commit_count prints the count of commits on HEAD's first-parent line (as
# scripts/test-shares picks its share), so that what a landing picks from it moves on with each
# landing; in a shallow clone a number from the commit's hash, 0 outside a repository.
commit_count() {
  _root="$(cd "$(dirname "$0")/../.." && pwd)"
  _n=""
  if [ "$(git -C "$_root" rev-parse --is-shallow-repository 2>/dev/null)" = "false" ]; then
    _n="$(git -C "$_root" rev-list --count --first-parent HEAD 2>/dev/null || true)"
  elif _head="$(git -C "$_root" rev-parse HEAD 2>/dev/null)"; then
    _n="$(printf '%d' "0x$(printf '%s' "$_head" | cut -c1-6)")"
  fi
  echo "${_n:-0}"
}
