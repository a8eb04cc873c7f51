#!/usr/bin/env bash
# What scripts/setup installs, over a table of installed-package states, with stand-ins for
# dpkg-query, apt-get, sudo and id on the PATH (and for soffice and the uno python): no case may
# install a package whose installation removes one, and each left-out package is named. What
# it cannot do (no apt, not root without sudo, apt failing) is one line with apt's reason, and
# it ends with 0 so that the build goes on.
#   setup_decision.sh SETUP SCRATCH
set -u
setup=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/bin"
bin=$scratch/bin state=$scratch/state

# dpkg-query: every package counts as installed but those in $state/absent.
cat >"$bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
# dpkg-query -W -f='${Package} ${Status}\n' PACKAGE...
declare -A absent=()
while read -r p; do absent[$p]=1; done <"$GV_STATE/absent"
rc=0
for p in "$@"; do
  case "$p" in -*) continue ;; esac
  if [ -n "${absent[$p]:-}" ]; then
    echo "dpkg-query: no packages found matching $p" >&2
    rc=1
  else
    echo "$p install ok installed"
  fi
done
exit "$rc"
STANDIN
# apt-get: $state/removes holds "PACKAGE REMOVED" lines, $state/unknown the names apt does not
# know. A real install that would remove anything without --no-remove records REMOVED.
cat >"$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "apt-get $*" >>"$GV_STATE/calls"
sim=0 noremove=0 pkgs=()
for a in "$@"; do
  case "$a" in
    -s) sim=1 ;;
    --no-remove) noremove=1 ;;
    update)
      [ -s "$GV_STATE/update_fails" ] && { cat "$GV_STATE/update_fails" >&2; exit 100; }
      exit 0
      ;;
    -*|install) ;;
    *) pkgs+=("$a") ;;
  esac
done
for p in "${pkgs[@]}"; do
  if grep -qx -- "$p" "$GV_STATE/unknown"; then
    echo "E: Unable to locate package $p"
    exit 100
  fi
done
removed=()
for p in "${pkgs[@]}"; do
  while read -r what gone; do
    [ "$what" = "$p" ] && removed+=("$gone")
  done <"$GV_STATE/removes"
done
if [ "$sim" = 1 ]; then
  for r in "${removed[@]+"${removed[@]}"}"; do echo "Remv $r [1:1.0]"; done
  for p in "${pkgs[@]}"; do echo "Inst $p (1:1.0 Debian:12 [amd64])"; done
  exit 0
fi
[ -s "$GV_STATE/install_fails" ] && { cat "$GV_STATE/install_fails" >&2; exit 100; }
if [ ${#removed[@]} -gt 0 ]; then
  [ "$noremove" = 1 ] && { echo "E: Packages need to be removed but remove is disabled."; exit 100; }
  echo "REMOVED ${removed[*]}" >>"$GV_STATE/log"
fi
echo "installed ${pkgs[*]}" >>"$GV_STATE/log"
STANDIN
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
# id -u: GV_UID when set (a user who is not root).
printf '#!/bin/sh\n[ "$1" = -u ] && [ -n "$GV_UID" ] && { echo "$GV_UID"; exit 0; }\nexec /usr/bin/id "$@"\n' >"$bin/id"
cat >"$scratch/python3" <<'STANDIN'
#!/bin/sh
[ -e "$GV_STATE/uno" ]
STANDIN
chmod +x "$bin"/* "$scratch/python3"
# The machine's programs but its own soffice, so that only the stand-in can be found.
mkdir -p "$scratch/sys"
cp -s /usr/bin/* "$scratch/sys/" 2>/dev/null
rm -f "$scratch/sys"/{soffice,libreoffice,localc,dpkg-query,apt-get,sudo,id}

failed=0 cases=0
# case NAME ARGS ABSENT SOFFICE UNO REMOVES UNKNOWN EXPECTED_INSTALL EXPECTED_SAID
#   ABSENT, REMOVES ("pkg:removed" words) and UNKNOWN are blank-separated; SOFFICE and UNO
#   are 1 when present; EXPECTED_INSTALL is the one install's packages in order ("" for
#   none); EXPECTED_SAID a text the output must hold besides, in its one other line ("" for
#   none). Set for one case: HIDE (stand-ins left off the PATH), GV_UID (not root),
#   FAIL_UPDATE and FAIL_INSTALL (what apt-get update or install says as it fails).
case_() {
  local name=$1 args=$2 absent=$3 soffice=$4 uno=$5 removes=$6 unknown=$7 want=$8 said=$9
  cases=$((cases + 1))
  rm -rf "$state" && mkdir -p "$state"
  : >"$state/log"
  : >"$state/calls"
  tr ' ' '\n' <<<"$absent" >"$state/absent"
  tr ' ' '\n' <<<"$unknown" >"$state/unknown"
  tr ' ' '\n' <<<"$removes" | tr ':' ' ' | grep . >"$state/removes"
  rm -f "$bin/soffice"
  [ "$soffice" = 1 ] && printf '#!/bin/sh\n' >"$bin/soffice" && chmod +x "$bin/soffice"
  [ "$uno" = 1 ] && : >"$state/uno"
  printf '%s' "${FAIL_UPDATE:-}" >"$state/update_fails"
  printf '%s' "${FAIL_INSTALL:-}" >"$state/install_fails"
  rm -rf "$scratch/case_bin" && cp -a "$bin" "$scratch/case_bin"
  for h in ${HIDE:-}; do rm -f "$scratch/case_bin/$h"; done
  local out rc
  out=$(PATH="$scratch/case_bin:$scratch/sys" GV_STATE="$state" GV_UNO_PYTHON="$scratch/python3" \
    GV_UID="${GV_UID:-}" bash "$setup" $args 2>&1)
  rc=$?
  local got
  got=$(sed -n 's/^installed //p' "$state/log")
  local why=()
  [ "$rc" = 0 ] || why+=("ended $rc")
  [ "$got" = "$want" ] || why+=("installed \"$got\", wanted \"$want\"")
  grep -q '^REMOVED' "$state/log" && why+=("removed $(sed -n 's/^REMOVED //p' "$state/log")")
  if [ -n "$want" ]; then
    grep -qx "setup: installing $want" <<<"$out" || why+=("no line \"setup: installing $want\"")
  fi
  if [ -n "$said" ]; then
    grep -qF -- "$said" <<<"$out" || why+=("no line holding \"$said\"")
  fi
  # What it leaves out or cannot do in one line, and nothing else beyond the install's line.
  local other
  other=$(grep -v '^setup: installing ' <<<"$out" | grep -c .)
  [ "$other" -le "$([ -n "$said" ] && echo 1 || echo 0)" ] || why+=("$other other lines")
  if [ -z "$want" ] && [ -z "${FAIL_INSTALL:-}" ] && grep -q 'install -y' "$state/calls"; then
    why+=("ran apt-get install")
  fi
  if [ ${#why[@]} -gt 0 ]; then
    failed=1
    echo "FAIL $name: $(printf '%s; ' "${why[@]}")"
    sed 's/^/    said: /' <<<"$out"
  fi
}

NOGUI_VS_DESKTOP="libreoffice-calc-nogui:libreoffice-calc libreoffice-calc-nogui:libreoffice-core"
DESKTOP_VS_NOGUI="libreoffice-calc:libreoffice-calc-nogui libreoffice-calc:libreoffice-core-nogui"
#     name                                      args     absent                                      soffice uno removes                      unknown  install                            said
case_ "desktop Calc: nothing to install"        --tests "libreoffice-calc-nogui"                      1 1 "$NOGUI_VS_DESKTOP $DESKTOP_VS_NOGUI" "" "" ""
case_ "desktop Calc, a test package missing"    --tests "libreoffice-calc-nogui imagemagick"          1 1 "$NOGUI_VS_DESKTOP" "" "imagemagick" ""
case_ "desktop Calc without python3-uno"        --tests "libreoffice-calc-nogui python3-uno"          1 0 "$NOGUI_VS_DESKTOP" "" "python3-uno" ""
case_ "Calc without a desktop: nothing"         --tests "libreoffice-calc"                            1 1 "$NOGUI_VS_DESKTOP $DESKTOP_VS_NOGUI" "" "" ""
case_ "neither Calc: the one without a desktop" --tests "libreoffice-calc libreoffice-calc-nogui python3-uno" 0 0 "" "" "libreoffice-calc-nogui python3-uno" ""
case_ "desktop core only: the desktop Calc"     --tests "libreoffice-calc libreoffice-calc-nogui"     0 1 "libreoffice-calc-nogui:libreoffice-core" "" "libreoffice-calc" ""
case_ "each Calc would remove: named, skipped"  --tests "libreoffice-calc libreoffice-calc-nogui"     0 1 "libreoffice-calc-nogui:libreoffice-core libreoffice-calc:libreoffice-core-nogui" "" "" \
  "setup: not installing anything for soffice (LibreOffice Calc) (libreoffice-calc-nogui: it would remove libreoffice-core; libreoffice-calc: it would remove libreoffice-core-nogui)"
case_ "the game's set-up takes no test package" ""      "libreoffice-calc libreoffice-calc-nogui python3-uno imagemagick xvfb cmake" 0 0 "" "" "cmake" ""
case_ "a test package that removes: named"      --tests "xvfb imagemagick"                            1 1 "imagemagick:graphicsmagick-imagemagick-compat" "" "xvfb" \
  "setup: not installing imagemagick: it would remove graphicsmagick-imagemagick-compat"
case_ "a package apt does not know: named"      --tests "xvfb libclang-rt-14-dev"                     1 1 "" "libclang-rt-14-dev" "xvfb" \
  "setup: not installing libclang-rt-14-dev: apt cannot install it (Unable to locate package libclang-rt-14-dev)"
HIDE="apt-get dpkg-query" \
case_ "no apt at all: one line, nothing run"      --tests "xvfb"                                        1 1 "" "" "" \
  "setup: no apt-get or dpkg-query here, so nothing is checked or installed"
HIDE="dpkg-query" \
case_ "apt-get without dpkg-query: the same"      --tests "xvfb"                                        1 1 "" "" "" \
  "setup: no apt-get or dpkg-query here"
HIDE="sudo" GV_UID=1000 \
case_ "not root, no sudo: what it cannot install" --tests "xvfb imagemagick libreoffice-calc libreoffice-calc-nogui" 0 1 "" "" "" \
  "setup: cannot install xvfb imagemagick libreoffice-calc-nogui: not root, and no sudo; the build names any library it lacks"
HIDE="sudo" GV_UID=1000 \
case_ "not root, no sudo, nothing missing: quiet"  --tests ""                                            1 1 "" "" "" ""
HIDE="sudo" GV_UID=1000 \
case_ "not root, no sudo, a need no package meets" --tests ""                                           1 0 "" "" "" \
  "is missing though python3-uno is installed"
GV_UID=1000 \
case_ "not root with sudo: installs through it"   --tests "xvfb"                                        1 1 "" "" "xvfb" ""
FAIL_UPDATE="E: The repository 'file:/srv/mirror bookworm Release' does not have a Release file." \
case_ "apt-get update fails: apt's reason"        --tests "xvfb"                                        1 1 "" "" "" \
  "setup: apt-get update failed (The repository 'file:/srv/mirror bookworm Release' does not have a Release file.), so nothing is installed"
FAIL_INSTALL="E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" \
case_ "the install fails: apt's reason"           --tests "xvfb"                                        1 1 "" "" "" \
  "setup: apt-get could not install them (Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get))"

# Whatever was asked, no real install ran without --no-remove.
[ "$failed" = 0 ] && echo "setup decision: $cases cases, nothing installed that removes a package, what it cannot do said in one line"
exit "$failed"
