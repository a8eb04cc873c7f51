#!/usr/bin/python3
# calc_fill.py IN OUT SCRATCH [--clear-others] [--merge] [--untouched OUT2]: a translator's part
# of the round trip, done by LibreOffice Calc itself. Opens the workbook IN in Calc (headless,
# driven through its UNO interface, with a profile of its own under SCRATCH), fills the RUSSIAN
# cell of every text row (a row with a key in column A and a section in column R) with a mark,
# the row's English text and its section in brackets, and saves it as "Microsoft Excel 2003
# XML" to OUT. Prints how many rows it filled.
# --clear-others also empties the other languages' cells of those rows, which Calc then leaves
# out of the file (tests/localisation/data/calc_loc_rus.xml was made so from golden_format3.xml).
# --merge merges cells of other languages' columns, as a translator may: H over two rows
# (down), I and J of one row (across), K and L over two rows (down and across); Calc then
# leaves the covered cells out of the rows below.
# --untouched OUT2 first saves IN, opened and not changed, to OUT2 (the workbook of a
# translator who saved the work elsewhere, say as .ods).
# Runs with Debian's python3, which holds the uno module (python3-uno).
import os
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

FILTER = "MS Excel 2003 XML"
# Cyrillic and Latin letters, as the game's own round trip marks a translation.
MARK = "Ру ru "


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, office):
    resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
    deadline = time.monotonic() + 120
    while True:
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:
            if office.poll() is not None or time.monotonic() > deadline:
                raise SystemExit(f"calc_fill: LibreOffice did not start (exit {office.poll()})")
            time.sleep(0.5)


def load(desktop, source):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                       (prop("FilterName", FILTER), prop("Hidden", True)))
    if doc is None:
        raise SystemExit(f"calc_fill: Calc cannot open {source}")
    return doc


def merge(sheet, rows, is_text):
    # Two pairs of neighbouring text rows, apart from each other.
    pairs = [n for n in range(1, len(rows) - 1) if is_text(rows[n]) and is_text(rows[n + 1])]
    if len(pairs) < 10:
        raise SystemExit("calc_fill: too few text rows to merge in")
    first, second = pairs[len(pairs) // 3], pairs[2 * len(pairs) // 3]
    for col, top, right, bottom in ((7, first, 7, first + 1), (8, second, 9, second),
                                    (10, second, 11, second + 1)):
        block = sheet.getCellRangeByPosition(col, top, right, bottom)
        block.clearContents(1 | 2 | 4 | 8 | 16)  # values, dates, strings, annotations, formulas
        block.merge(True)


def fill(desktop, source, target, clear_others, merging, untouched_target):
    doc = load(desktop, source)
    try:
        # Saved before any change, the workbook is what Calc saves of the file opened alone
        # (one opening of the workbook serves both: it is most of Calc's work).
        if untouched_target:
            doc.storeToURL(uno.systemPathToFileUrl(untouched_target), (prop("FilterName", FILTER),))
        sheet = doc.Sheets.getByIndex(0)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        last = cursor.RangeAddress.EndRow
        rows = sheet.getCellRangeByPosition(0, 0, 17, last).getDataArray()
        header = [str(c) for c in rows[0]]
        if "RUSSIAN" not in header or "ENGLISH" not in header:
            raise SystemExit(f"calc_fill: no RUSSIAN and ENGLISH headings in the first row of {source}")
        russian, english = header.index("RUSSIAN"), header.index("ENGLISH")
        column = []
        filled = 0
        for n, row in enumerate(rows):
            text = row[russian]
            if n > 0 and row[0] != "" and row[17] != "":
                # The section tells which row a text took its translation from: a key of
                # two sections gets each its own.
                text = MARK + str(row[english]) + " [" + str(row[17]) + "]"
                filled += 1
            column.append((text,))
        sheet.getCellRangeByPosition(russian, 0, russian, last).setDataArray(tuple(column))
        if clear_others:
            others = [n for n, h in enumerate(header) if n > english and n != russian and h]
            for n, row in enumerate(rows):
                if n > 0 and row[0] != "" and row[17] != "":
                    for c in others:
                        sheet.getCellByPosition(c, n).setString("")
        if merging:
            merge(sheet, rows, lambda row: row[0] != "" and row[17] != "")
        doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", FILTER),))
    finally:
        doc.close(True)
    return filled


def main():
    args = sys.argv[1:]
    flags = {a for a in args if a in ("--clear-others", "--merge")}
    untouched_target = None
    if "--untouched" in args:
        at = args.index("--untouched")
        if at + 1 >= len(args):
            raise SystemExit("calc_fill: --untouched needs a file")
        untouched_target = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    args = [a for a in args if a not in flags]
    if len(args) != 3:
        raise SystemExit("usage: calc_fill.py IN OUT SCRATCH [--clear-others] [--merge] [--untouched OUT2]")
    source, target, scratch = (os.path.abspath(a) for a in args)
    pipe = f"gv_calc_fill_{os.getpid()}"
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(scratch, "profile")),
         f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        context = connect(pipe, office)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        filled = fill(desktop, source, target, "--clear-others" in flags, "--merge" in flags, untouched_target)
        try:
            desktop.terminate()
        except Exception:
            pass  # the office ends as the bridge goes
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        # The office runs in a process group of its own (the launcher starts it as a child).
        try:
            os.killpg(office.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        office.wait()
    print(f"{filled} rows filled")


main()
