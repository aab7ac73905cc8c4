#!/usr/bin/python3
"""Every translation key the client reads has a text in the shipped
translation file: the keys the program's code names (getStringVar("...")
and the keys its tables and conditions hand to it) and the keys the forms'
texts name. A key the file lacks shows as an empty label, menu entry or
message box.

  string_vars_coverage_test.py CLIENT_SOURCE_FOLDER
"""

import glob
import json
import os
import re
import sys
import unittest

# A key of the translation file: "nyx3." and a dotted name.
KEY = r"nyx3\.[A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)*"
# Read by name: getStringVar("key"), with or without QStringLiteral, the
# key on the same line or the next.
READ = re.compile(r'getStringVar\(\s*(?:QStringLiteral\(\s*)?"(%s)"' % KEY)
# Any key the code spells out: the tables and conditions that pick the key
# getStringVar then reads.
SPELLED = re.compile(r'"(%s)"' % KEY)
# A form's text that is a key: <string>key</string>.
FORM_TEXT = re.compile(r"<string>\s*(%s)\s*</string>" % KEY)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def is_product_source(path):
    """The program's own code: no tests, benchmarks, fuzzers or doubles."""
    base = os.path.basename(path)
    parts = path.split(os.sep)
    test = r"(unittest|_test|_xtest|_demo|benchmark|fuzzer)\.(cc|h)$"
    return not ("testing" in parts or "testdata" in parts or
                re.search(test, base))


def code_keys(text):
    """(keys read by name, every key spelled out) in one source text."""
    text = COMMENT.sub("", text)
    return set(READ.findall(text)), set(SPELLED.findall(text))


def form_keys(text):
    return set(FORM_TEXT.findall(text))


def keys_of(client):
    """{key: first place that names it} over the client's code and forms,
    and the keys read by name alone."""
    places, read = {}, set()
    for path in sorted(glob.glob(os.path.join(client, "**", "*.cc"),
                                 recursive=True) +
                       glob.glob(os.path.join(client, "**", "*.h"),
                                 recursive=True)):
        if not is_product_source(os.path.relpath(path, client)):
            continue
        with open(path, encoding="utf-8") as f:
            by_name, spelled = code_keys(f.read())
        read |= by_name
        for k in by_name | spelled:
            places.setdefault(k, os.path.relpath(path, client))
    for path in sorted(glob.glob(os.path.join(client, "**", "*.ui"),
                                 recursive=True)):
        with open(path, encoding="utf-8") as f:
            for k in form_keys(f.read()):
                places.setdefault(k, os.path.relpath(path, client))
    return places, read


class ScannerTest(unittest.TestCase):
    """The scanner finds the keys in the shapes the code writes them."""

    def test_code_shapes(self):
        cases = [
            ('getStringVar("nyx3.note")', {"nyx3.note"}, {"nyx3.note"}),
            ('getStringVar(\n    "nyx3.meeting.tip.x_y")',
             {"nyx3.meeting.tip.x_y"}, {"nyx3.meeting.tip.x_y"}),
            ('getStringVar(QStringLiteral("nyx3.a.b"))', {"nyx3.a.b"},
             {"nyx3.a.b"}),
            ('getStringVar(on ? "nyx3.a.on" : "nyx3.a.off")', set(),
             {"nyx3.a.on", "nyx3.a.off"}),
            ('{"room_exit", "nyx3.meeting.leave", nullptr, "离开会议"}',
             set(), {"nyx3.meeting.leave"}),
            ('// getStringVar("nyx3.gone")\n/* "nyx3.old" */', set(), set()),
            ('"nyx3." "nyx3"', set(), set()),
        ]
        for text, by_name, spelled in cases:
            with self.subTest(text=text):
                self.assertEqual((by_name, spelled), code_keys(text))

    def test_form_shapes(self):
        self.assertEqual({"nyx3.join"}, form_keys(
            '<property name="text"><string>nyx3.join</string></property>'
            '<property name="text"><string>加入会议</string></property>'))

    def test_product_sources(self):
        for path, product in [
                ("login/loginframe.cc", True),
                ("login/loginframe_unittest.cc", False),
                ("testing/fake_room.h", False),
                ("shell/string_var_benchmark.cc", False),
                ("room/window/testing/room_window_xtest.cc", False),
                ("lobby/join_by_number_xtest.cc", False),
                ("http/reply_fuzzer.cc", False)]:
            with self.subTest(path=path):
                self.assertEqual(product, bool(is_product_source(path)))


class ShippedTextsTest(unittest.TestCase):
    client = None
    maxDiff = None

    def test_every_key_has_a_text(self):
        with open(os.path.join(self.client, "resources", "custom",
                               "stringVars.json"), encoding="utf-8") as f:
            shipped = json.load(f)
        places, read = keys_of(self.client)
        # The scan itself still finds what the code reads.
        self.assertIn("nyx3.note", read)
        self.assertIn("nyx3.meeting.leave", places)
        missing = sorted("%s (%s)" % (k, places[k]) for k in places
                         if not isinstance(shipped.get(k), str) or
                         not shipped[k].strip())
        self.assertEqual([], missing, "keys without a text in the shipped "
                         "translation file")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ShippedTextsTest.client = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
