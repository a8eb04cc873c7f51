#!/usr/bin/env bash
# What scripts/setup installs, over a table of installed-package states, with stand-ins for
# dpkg-query, apt-get and sudo on the PATH (and for soffice and the uno python): no case may
# install a package whose installation removes one, and each left-out package is named.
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
    update) exit 0 ;;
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
if [ ${#removed[@]} -gt 0 ]; then
  [ "$noremove" = 1 ] && { echo "E: Packages need to be removed but remove is disabled."; exit 100; }
  echo "REMOVED ${removed[*]}" >>"$GV_STATE/log"
fi
echo "installed ${pkgs[*]}" >>"$GV_STATE/log"
STANDIN
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
cat >"$scratch/python3" <<'STANDIN'
#!/bin/sh
[ -e "$GV_STATE/uno" ]
STANDIN
chmod +x "$bin"/* "$scratch/python3"
# The machine's programs but its own soffice, so that only the stand-in can be found.
mkdir -p "$scratch/sys"
cp -s /usr/bin/* "$scratch/sys/" 2>/dev/null
rm -f "$scratch/sys"/{soffice,libreoffice,localc,dpkg-query,apt-get,sudo}

failed=0 cases=0
# case NAME ARGS ABSENT SOFFICE UNO REMOVES UNKNOWN EXPECTED_INSTALL EXPECTED_SAID
#   ABSENT, REMOVES ("pkg:removed" words) and UNKNOWN are blank-separated; SOFFICE and UNO
#   are 1 when present; EXPECTED_INSTALL is the one install's packages in order ("" for
#   none); EXPECTED_SAID a text the output must hold besides ("" for nothing more).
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
  local out rc
  out=$(PATH="$bin:$scratch/sys" GV_STATE="$state" GV_UNO_PYTHON="$scratch/python3" \
    bash "$setup" $args 2>&1)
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
  # Each left-out package in one line, and nothing else beyond the install's line.
  local other
  other=$(grep -v '^setup: installing ' <<<"$out" | grep -c .)
  [ "$other" -le "$( [ -n "$said" ] && grep -o 'not installing' <<<"$said" | wc -l || echo 0)" ] ||
    why+=("$other other lines")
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
  "setup: not installing libclang-rt-14-dev: apt cannot install it"

# Whatever was asked, no real install ran without --no-remove.
[ "$failed" = 0 ] && echo "setup decision: $cases cases, nothing installed that removes a package"
exit "$failed"
