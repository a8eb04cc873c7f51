#!/usr/bin/python3
# calc_fill.py IN OUT SCRATCH [--clear-others]: a translator's part of the round trip, done by
# LibreOffice Calc itself. Opens the workbook IN in Calc (headless, driven through its UNO interface, with a
# profile of its own under SCRATCH), fills the RUSSIAN cell of every text row (a row with a
# key in column A and a section in column R) with a mark and the row's English text, and
# saves it as "Microsoft Excel 2003 XML" to OUT. Prints how many rows it filled.
# --clear-others also empties the other languages' cells of those rows, which Calc then leaves
# out of the file (tests/localisation/data/calc_loc_rus.xml was made so from golden_format3.xml).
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


def fill(desktop, source, target, clear_others):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                       (prop("FilterName", FILTER), prop("Hidden", True)))
    if doc is None:
        raise SystemExit(f"calc_fill: Calc cannot open {source}")
    try:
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
                text = MARK + str(row[english])
                filled += 1
            column.append((text,))
        sheet.getCellRangeByPosition(russian, 0, russian, last).setDataArray(tuple(column))
        if clear_others:
            others = [n for n, h in enumerate(header) if n > english and n != russian and h]
            for n, row in enumerate(rows):
                if n > 0 and row[0] != "" and row[17] != "":
                    for c in others:
                        sheet.getCellByPosition(c, n).setString("")
        doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", FILTER),))
    finally:
        doc.close(True)
    return filled


def main():
    args = [a for a in sys.argv[1:] if a != "--clear-others"]
    if len(args) != 3:
        raise SystemExit("usage: calc_fill.py IN OUT SCRATCH [--clear-others]")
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
        filled = fill(desktop, source, target, "--clear-others" in sys.argv)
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
