# Reads the running program's accessibility tree through AT-SPI and checks what a screen
# reader would say: every control's name and description, the grid as a table of 256 cells
# named by entry and colour, and the swatch with its colour. Its argument is the least factor
# by which the controls must have grown beyond the Windows program's pixels (1: not at all).
import re
import sys
import time

import pyatspi

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def find_application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, found):
    found.append(node)
    for child in node:
        if child is None or child.getRole() == pyatspi.ROLE_TABLE_CELL:
            continue  # the 256 cells are checked through the table
        walk(child, found)


app = find_application("mirvo")
if app is None:
    print("FAIL: no application named mirvo on the AT-SPI bus")
    sys.exit(1)
# The window and its widgets appear once the program has shown it.
nodes = []
for _ in range(50):
    nodes = []
    walk(app, nodes)
    if any(n.getRole() == pyatspi.ROLE_TABLE for n in nodes):
        break
    time.sleep(0.2)

# What each control is called; the buttons and check boxes by their text.
expected = {
    (pyatspi.ROLE_CHECK_BOX,): ["Ignore Whitespace", "Human Readable", "Smooth"],
    (pyatspi.ROLE_PUSH_BUTTON,): ["Spread", "Mirror", "Swap", "Undo", "Filter", "Hi", "Lo", "Max",
                               "Rnd", "Copy to Clipboard", "Preview", "CopyOver", "Negative",
                               "False", "Solarize", "Pseudo", "Antique"],
    (pyatspi.ROLE_SLIDER,): ["Window", "Level", "Roll"],
    # A single-line edit box is an entry or a text, depending on the Qt version.
    (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT): ["Text"],
}
for roles, names in expected.items():
    present = [n for n in nodes if n.getRole() in roles]
    # Scroll bars of other widgets (none today) would carry no description.
    described = {n.name: n.description for n in present if n.description}
    for name in names:
        check(name in described, "no %s named %r with a description; found %r"
              % (roles, name, sorted(n.name for n in present)))

tables = [n for n in nodes if n.getRole() == pyatspi.ROLE_TABLE]
check(len(tables) == 1, "expected one table, found %d" % len(tables))
if tables:
    grid = tables[0]
    check(grid.name == "Palette", "the table is named %r" % grid.name)
    check(grid.description != "", "the table has no description")
    check(grid.childCount == 256, "the table has %d children" % grid.childCount)
    table = grid.queryTable()
    check((table.nRows, table.nColumns) == (8, 32),
          "the table has %d rows of %d" % (table.nRows, table.nColumns))
    cell = table.getAccessibleAt(0, 17)
    check(cell is not None and cell.name == "entry 17, #ff8800",
          "cell 17 is named %r" % (cell.name if cell else None))
    last = table.getAccessibleAt(7, 31)
    check(last is not None and re.fullmatch(r"entry 255, #[0-9a-f]{6}", last.name or ""),
          "the last cell is named %r" % (last.name if last else None))
    check(cell is not None and cell.getRole() == pyatspi.ROLE_TABLE_CELL, "cell 17 is no table cell")

swatches = [n for n in nodes if (n.name or "").startswith("BackColor")]
check(len(swatches) == 1 and re.fullmatch(r"BackColor, #[0-9a-f]{6}", swatches[0].name),
      "the swatch: %r" % [n.name for n in swatches])
check(swatches and swatches[0].description != "", "the swatch has no description")

# The controls' sizes on the screen, against their size in the Windows program.
least = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
for name, width in (("Copy to Clipboard", 125), ("Spread", 53), ("Negative", 65)):
    matches = [n for n in nodes if n.name == name and n.getRole() in
               (pyatspi.ROLE_PUSH_BUTTON,)]
    if not matches:
        continue  # already reported above
    shown = matches[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width
    if least == 1.0:
        check(shown == width, "%s is %d pixels wide, expected %d" % (name, shown, width))
    else:
        check(shown >= width * least, "%s is %d pixels wide, expected at least %d"
              % (name, shown, width * least))

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print("the accessibility tree names every control, the 256 cells and the swatch")
sys.exit(1 if failures else 0)
