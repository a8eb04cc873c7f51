#!/usr/bin/env bash
# The translator's round trip through the spreadsheet program itself: on a copy of the
# placeholder data, `loctool -export` writes loc.xml (which xmllint must read without a word),
# LibreOffice Calc fills the RUSSIAN cell of every text row with a mark, the English text and
# the row's section, merges cells of other columns down and across as a translator may, and
# exports the workbook as "Excel 2003 XML" (loc_rus.xml); `loctool -import` must take every
# filled row, each by its own section (a key of two sections gets each its own), and say so.
# Then the export as Calc saves it untouched (the workbook of a translator who saved the work
# elsewhere) is imported over it: that import must say how many translations it empties and
# where it keeps the loc.xml that held them, and that copy serves the game. The game started in
# Russian must show no text untranslated up to its main menu; then the filled workbook as Calc
# saved it serves as loc.xml itself, with the same result.
#   calc_round_trip.sh LOCTOOL GRAVENMOOR DATA SOURCES SCRATCH
set -u
loctool=$1 gravenmoor=$2 data=$3 sources=$4 scratch=$5
here=$(cd "$(dirname "$0")" && pwd)
# Debian's python3 holds the uno module; another python on the PATH would not.
python=${GV_UNO_PYTHON:-/usr/bin/python3}
if ! command -v soffice >/dev/null || ! "$python" -c 'import uno' 2>/dev/null; then
  echo "FAIL LibreOffice Calc (soffice) or the uno module of $python is missing (scripts/setup --tests installs them)"
  exit 1
fi
rm -rf "$scratch" && mkdir -p "$scratch"
D=$scratch/data
cp -R "$data" "$D" || exit 1
"$loctool" --data "$D" --sources "$sources" -export >/dev/null || { echo "FAIL -export"; exit 1; }
xmllint --noout "$D/loc.xml" 2>"$scratch/xmllint.txt" && [ ! -s "$scratch/xmllint.txt" ] ||
  { echo "FAIL xmllint does not read the export cleanly:"; head -n 5 "$scratch/xmllint.txt"; exit 1; }
# The count of Russian cells that hold the mark; the export writes every cell of a row, so the
# third is RUSSIAN.
marked() {
  xmllint --xpath 'count(//*[local-name()="Row"]/*[local-name()="Cell"][3]/*[local-name()="Data"][starts-with(., "Ру ru ")])' "$1"
}
[ "$(marked "$D/loc.xml")" = 0 ] || { echo "FAIL the export holds marked Russian cells already"; exit 1; }

filled=$("$python" "$here/calc_fill.py" "$D/loc.xml" "$D/loc_rus.xml" "$scratch" --merge --untouched "$scratch/untouched.xml") ||
  { echo "FAIL Calc: $filled"; exit 1; }
filled=${filled%% rows filled}
[ "$filled" -gt 1000 ] 2>/dev/null || { echo "FAIL Calc filled \"$filled\" rows"; exit 1; }
grep -q '<ss:Worksheet' "$D/loc_rus.xml" || { echo "FAIL Calc's workbook does not prefix its sheet"; exit 1; }
for merge in MergeDown MergeAcross; do
  grep -q "ss:$merge=" "$D/loc_rus.xml" || { echo "FAIL Calc's workbook has no ss:$merge"; exit 1; }
done
cp "$D/loc_rus.xml" "$scratch/filled.xml"
"$loctool" --data "$D" -import >"$scratch/import.txt" 2>&1 || { echo "FAIL -import:"; cat "$scratch/import.txt"; exit 1; }
grep -Eqx "Imported $D/loc_rus.xml: [0-9]+ rows read, [0-9]+ texts set, $filled changed, 0 emptied, 0 rows passed over." \
  "$scratch/import.txt" && [ "$(wc -l <"$scratch/import.txt")" = 1 ] ||
  { echo "FAIL -import did not say it took the $filled rows Calc filled:"; cat "$scratch/import.txt"; exit 1; }
imported=$(marked "$D/loc.xml")
[ "$imported" = "$filled" ] || { echo "FAIL -import took $imported of the $filled rows Calc filled"; exit 1; }
# Each text's Russian names the section of the row it came from.
ru='*[local-name()="Cell"][3]/*[local-name()="Data"]'
section='*[local-name()="Cell"][18]/*[local-name()="Data"]'
own=$(xmllint --xpath "count(//*[local-name()=\"Row\"][starts-with($ru, \"Ру ru \")]
  [substring($ru, string-length($ru) - string-length($section) - 1) = concat(\"[\", $section, \"]\")])" "$D/loc.xml")
[ "$own" = "$filled" ] || { echo "FAIL only $own of the $filled texts hold the Russian of their own section's row"; exit 1; }

# The untouched export, as Calc saves it, imported over the translation.
cp "$scratch/untouched.xml" "$D/loc_rus.xml"
"$loctool" --data "$D" -import >"$scratch/stale.txt" 2>"$scratch/stale_err.txt" ||
  { echo "FAIL the stale -import:"; cat "$scratch/stale.txt" "$scratch/stale_err.txt"; exit 1; }
grep -Eqx "Imported $D/loc_rus.xml: [0-9]+ rows read, [0-9]+ texts set, $filled changed, $filled emptied, 0 rows passed over." \
  "$scratch/stale.txt" || { echo "FAIL the stale -import did not say it empties $filled texts:"; cat "$scratch/stale.txt"; exit 1; }
kept=$(sed -n 's/.* the previous loc.xml is kept as \(.*\)$/\1/p' "$scratch/stale_err.txt")
grep -q "^loctool: $filled texts that held a translation have an empty Russian cell in $D/loc_rus.xml" "$scratch/stale_err.txt" &&
  [ -n "$kept" ] && [ -f "$kept" ] ||
  { echo "FAIL the stale -import did not say where the previous loc.xml is kept:"; cat "$scratch/stale_err.txt"; exit 1; }
[ "$(marked "$D/loc.xml")" = 0 ] || { echo "FAIL the stale -import left translations in loc.xml"; exit 1; }
[ "$(marked "$kept")" = "$filled" ] || { echo "FAIL $kept holds $(marked "$kept") of the $filled translations"; exit 1; }
# The kept copy serves the game.
cp "$kept" "$D/loc.xml"
printf '[Game]\r\nLanguage=1\r\n' >"$D/game.ini"

failed=0
# The game in Russian, headless, until its login has come up over the main menu; every text
# it shows without a translation is listed.
untranslated() {
  local misses=$scratch/misses_$1.txt
  : >"$misses"
  GV_LOC_MISSES=$misses "$gravenmoor" --data "$D" --until-state 4 --frames 600 --time-limit 240 --screenshot "$scratch/menu_$1.png" \
    >"$scratch/gravenmoor_$1.txt" 2>&1 ||
    { echo "FAIL gravenmoor did not reach the main menu with $2:"; tail -n 5 "$scratch/gravenmoor_$1.txt"; return 1; }
  if grep -q '^Texts: ' "$scratch/gravenmoor_$1.txt" || [ -s "$misses" ]; then
    echo "FAIL texts shown untranslated with $2:"
    grep '^Texts: ' "$scratch/gravenmoor_$1.txt"
    sort -u "$misses" | head -n 20 | sed 's/^/  /'
    return 1
  fi
}
untranslated imported "the imported loc.xml, kept from before the stale import" || failed=1
cp "$scratch/filled.xml" "$D/loc.xml"
untranslated calc "Calc's workbook as loc.xml" || failed=1
[ "$failed" -eq 0 ] && echo "calc round trip: $filled rows filled by Calc, imported, shown in the game"
exit "$failed"
