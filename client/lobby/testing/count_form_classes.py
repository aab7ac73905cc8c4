#!/usr/bin/python3
"""Counts the objects of a designer form by class, apart from uic and Qt.

usage: count_form_classes.py FORM.ui
Prints one line per class and exits 1 when the counts are not the join
page's: the root widget is not counted, spacers are.
"""

import collections
import sys
import xml.etree.ElementTree as ET

EXPECTED = {
    "QWidget": 37, "QHBoxLayout": 34, "QVBoxLayout": 31, "QLabel": 25,
    "QSpacerItem": 24, "QLineEdit": 13, "QPushButton": 8, "QCheckBox": 7,
    "QComboBox": 6, "QTreeView": 6, "QListWidget": 3, "QStackedWidget": 1,
    "QGroupBox": 1,
}

root = ET.parse(sys.argv[1]).getroot()
top = root.find("widget")
counts = collections.Counter()
names = []
for node in top.iter():
    if node is top:
        continue
    if node.tag in ("widget", "layout"):
        counts[node.get("class")] += 1
        names.append(node.get("name"))
    elif node.tag == "spacer":
        counts["QSpacerItem"] += 1
for cls, n in sorted(counts.items()):
    print("%s %d" % (cls, n))
ok = dict(counts) == EXPECTED
if len(names) != 172 or len(set(names)) != len(names):
    print("named objects: %d, distinct %d" % (len(names), len(set(names))))
    ok = False
contexts = {root.findtext("class")}
if contexts != {"joinpage"} or top.get("name") != "joinpage":
    print("form class %s, root %s" % (contexts, top.get("name")))
    ok = False
sys.exit(0 if ok else 1)
