#!/usr/bin/python3
"""The readings of screen_pixels.py on pictures of texts drawn as a screen
draws them (ImageMagick with the client's CJK font, antialiased): each
text's contrast is that of its own glyphs against its own background, so
that a faint text reads faint, beside a dark one too, and a box's frame,
its rounded corners and a rule are no text. The participant row's
pictures, rendered as the build renders them from pictures.txt, stand out
from the row, white and selected. And the screens run's
contrast check on what the bus reads over such a picture: a shade leaves
out its own window's nodes alone, the forms' given colours stay on the
widgets given them only, and a text that shows nothing is a finding while
one the measure cannot judge is counted.

  screen_pixels_test.py
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import screen_pixels as px  # noqa: E402
import screens_xcheck as sx  # noqa: E402

FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
W, H = 240, 40
PICTURES = os.path.join(HERE, "..", "pictures")
THEME = "/usr/share/icons/Adwaita"


def render(path, folder):
    """The picture the build renders as |path| (a program-folder path of
    pictures.txt), rendered into |folder| the same way."""
    with open(os.path.join(PICTURES, "pictures.txt"), encoding="utf-8") as f:
        row = next(line.split() for line in f
                   if line.split()[:1] == [path])
    _, icon, colour, size = row[:4]
    width, _, height = size.partition("x")
    svg = sorted(glob.glob(os.path.join(THEME, "scalable*", "*",
                                        icon + "-symbolic.svg")))[0]
    out = os.path.join(folder, path.replace("/", "-"))
    subprocess.run(["cmake", "-DSVG=" + svg, "-DCOLOR=" + colour,
                    "-DWIDTH=" + width, "-DHEIGHT=" + (height or width),
                    "-DKIND=" + (row[4] if len(row) > 4 else "png"),
                    "-DOUT=" + out, "-DDIGEST=" + out + ".sha256",
                    "-DRSVG=rsvg-convert", "-DCONVERT=convert",
                    "-P", os.path.join(PICTURES, "render_picture.cmake")],
                   check=True, timeout=60)
    return out


def draw(path, background, steps):
    """A W x H picture of |background| (a colour, or a picture ImageMagick
    makes, "gradient:..." for one) with |steps| drawn on it: ("text",
    colour, x, text) at 13 points on the middle line, ("frame", colour),
    ("rule", colour, y), ("across", colour, y) (a rule from side to side),
    ("square", colour, x, side) (on the middle line), ("face", colour,
    parent) (a rounded face of |colour| on |parent|), ("picture", file)
    (in the middle)."""
    args = ["convert", "-size", "%dx%d" % (W, H),
            background if ":" in background else "xc:" + background,
            "-font", FONT, "-pointsize", "13"]
    for step in steps:
        kind = step[0]
        if kind == "text":
            _, colour, x, text = step
            args += ["-fill", colour, "-annotate", "+%d+25" % x, text]
        elif kind == "frame":
            args += ["-fill", "none", "-stroke", step[1], "-strokewidth", "1",
                     "-draw", "rectangle 0,0 %d,%d" % (W - 1, H - 1),
                     "-stroke", "none"]
        elif kind == "rule":
            args += ["-fill", step[1], "-draw",
                     "rectangle 20,%d %d,%d" % (step[2], W - 20, step[2] + 1)]
        elif kind == "across":
            args += ["-fill", step[1], "-draw",
                     "rectangle 0,%d %d,%d" % (step[2], W - 1, step[2] + 1)]
        elif kind == "square":
            _, colour, x, side = step
            top = (H - side) // 2
            args += ["-fill", colour, "-draw", "rectangle %d,%d %d,%d" % (
                x, top, x + side - 1, top + side - 1)]
        elif kind == "face":
            # The parent's colour round a rounded face of the box's.
            args = args[:3] + ["xc:" + step[2]] + args[4:] + [
                "-fill", step[1], "-draw",
                "roundrectangle 0,0 %d,%d 8,8" % (W - 1, H - 1)]
        elif kind == "picture":
            args += [step[1], "-gravity", "center", "-composite",
                     "-gravity", "northwest"]
    subprocess.run(args + [path], check=True, timeout=30)


# name, background, steps, the least and the most contrast the weakest text
# of the box reads (None: no text)
CASES = [
    ("dark text on white", "white",
     [("text", "#333333", 8, "会议设置 Demo meeting 1.0.0")], 10.0, 13.0),
    ("the placeholders' grey on white", "white",
     [("text", "#57606a", 8, "请输入会议号 lift 1.0")], 5.6, 6.5),
    ("a text at 1.1:1 on white", "white",
     [("text", "#f4f4f4", 8, "选择共享内容")], 1.0, 1.15),
    ("a text at 2:1 on white", "white",
     [("text", "#b7b7b7", 8, "选择共享内容")], 1.6, 2.05),
    ("a faint text beside a dark one", "white",
     [("text", "#222222", 8, "会议主题"), ("text", "#f0f0f0", 130, "12:00")],
     1.0, 1.2),
    ("a dark text beside a faint one", "white",
     [("text", "#f0f0f0", 8, "会议主题"), ("text", "#222222", 130, "12:00")],
     1.0, 1.2),
    ("light text on a dark face", "#2b2b2b",
     [("text", "#ffffff", 8, "离开会议")], 12.0, 14.5),
    ("a faint text on a dark face", "#2b2b2b",
     [("text", "#3a3a3a", 8, "离开会议")], 1.0, 1.3),
    ("a dark caption in a grey frame", "white",
     [("frame", "#999999"), ("text", "#333333", 8, "确定")], 10.0, 13.0),
    ("a dark caption on a rounded face", "#e5e5e5",
     [("face", "#ffffff", "#9a9a9a"), ("text", "#333333", 20, "取消")],
     10.0, 13.0),
    ("a rule under a dark text", "white",
     [("text", "#333333", 8, "意见反馈"), ("rule", "#eeeeee", 36)],
     10.0, 13.0),
    ("a frame alone", "white", [("frame", "#cccccc")], None, None),
    ("nothing", "white", [], None, None),
]
# The participant row's pictures of a microphone and a camera on and of a
# speaking participant's level, on the row's white and on a selected row's
# #dbe7f7, read as the screens run reads an icon: at 3:1 at least.
ROW_PICTURES = ("custom/images/bt_audio_open.png",
                "custom/images/bt_video_open.png",
                "custom/images/audio/a1.png", "custom/images/audio/a2.png",
                "custom/images/audio/a3.png", "custom/images/audio/a4.png")
for _picture in ROW_PICTURES:
    for _row, _colour in (("a row", "#ffffff"), ("a selected row", "#dbe7f7")):
        CASES.append(("%s on %s" % (_picture, _row), _colour,
                      [("picture", _picture)], sx.LARGE_CONTRAST, 21.0))

# What the bus reads over the picture: a window of 240 x 40, in which a
# node takes the left or the right half.
LEFT, RIGHT, ALL = (0, 0, 120, H), (120, 0, 120, H), (0, 0, W, H)
ROOM, MAIN, SETTINGS = "会议号：8800123", "Corvala", "设置"


def node(role, name, box, window=ROOM, index=0, description="",
         shade=False):
    x, y, w, h = box
    return {"role": role, "name": name, "text": "",
            "description": description, "x": x, "y": y, "w": w, "h": h,
            "window": window, "window_index": index,
            "window_box": [0, 0, W, H], "shade": shade}


SHADE = node("filler", "", ALL, shade=True)
FAINT = "#c8c8c8"
# name, background, steps, nodes, the texts that fail, those the measure
# cannot judge by why
CHECKS = [
    ("a faint text in a second window where a shade lies", "white",
     [("text", FAINT, 8, "会议主题"), ("text", FAINT, 130, "离开会议")],
     [SHADE, node("label", "会议主题", LEFT),
      node("label", "离开会议", RIGHT, index=1)], ["离开会议"], {}),
    ("a faint text the shade covers", "white",
     [("text", FAINT, 8, "会议主题")],
     [SHADE, node("label", "会议主题", LEFT)], [], {}),
    ("the meeting card's date and creator in their grey", "white",
     [("text", "#333333", 8, "Demo meeting"),
      ("text", "#999999", 130, "创建者:Demo")],
     [node("list item", "Demo meeting", ALL, MAIN, description="8800123")],
     [], {}),
    ("the card's grey on a label", "white",
     [("text", "#999999", 8, "12:00")], [node("label", "12:00", LEFT, MAIN)],
     ["12:00"], {}),
    ("an avatar's colour on the meeting card", "white",
     [("text", "#333333", 8, "Demo meeting"), ("square", "#f6b565", 130, 30),
      ("text", "#ffffff", 136, "er")],
     [node("list item", "Demo meeting", ALL, MAIN, description="8800123")],
     [], {}),
    ("an avatar's colour on a label", "white",
     [("square", "#f6b565", 8, 30), ("text", "#ffffff", 14, "ce")],
     [node("label", "Alice", LEFT, MAIN)], ["Alice"], {}),
    ("the accent on the current settings tab", "white",
     [("text", "#1fab89", 8, "意见反馈")],
     [node("check box", "意见反馈", LEFT, SETTINGS)], [], {}),
    ("the accent on a device check", "#e8f0fb",
     [("text", "#1fab89", 8, "检查麦克风")],
     [node("check box", "检查麦克风", LEFT, SETTINGS)], [], {}),
    ("the accent on another button", "white",
     [("text", "#1fab89", 8, "确定")],
     [node("push button", "确定", LEFT, SETTINGS)], ["确定"], {}),
    ("a text within 8 of its background", "white",
     [("text", "#fdfdfd", 8, "选择共享内容")],
     [node("label", "选择共享内容", LEFT)], ["选择共享内容"], {}),
    ("a text within 8 of its background in a frame", "white",
     [("frame", "#999999"), ("text", "#fdfdfd", 8, "选择共享内容")],
     [node("label", "选择共享内容", ALL)], ["选择共享内容"], {}),
    ("a text on a picture", "gradient:#ffffff-#a0a0a0",
     [("text", "#1f2328", 8, "选择共享内容")],
     [node("label", "选择共享内容", LEFT)], [], {px.NO_BACKGROUND: ["选择共享内容"]}),
    ("a text a frame's rules run through", "white",
     [("text", "#1f2328", 8, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"),
      ("across", "#1f2328", 18), ("across", "#1f2328", 22)],
     [node("label", "HHHH", ALL)], [], {px.MERGED: ["HHHH"]}),
    ("a stray mark", "white", [("square", "#1f2328", 100, 2)],
     [node("label", "·", ALL)], [], {px.FEW: ["·"]}),
]


class Drawn(unittest.TestCase):
    """Draws each case's picture into a folder of its own."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="screen-pixels-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def shot(self, name, background, steps):
        path = os.path.join(self.folder, name.replace(" ", "-").replace(
            "/", "-") + ".png")
        steps = [("picture", render(step[1], self.folder))
                 if step[0] == "picture" else step for step in steps]
        draw(path, background, steps)
        return px.Shot(None, path)


class TextContrastTest(Drawn):
    def test_the_weakest_text_of_a_box(self):
        for name, background, steps, least, most in CASES:
            with self.subTest(name):
                shot = self.shot(name, background, steps)
                reading = shot.text_contrast(0, 0, W, H)
                if least is None:
                    self.assertIsNone(reading)
                    continue
                self.assertIsNotNone(reading, "no text read")
                self.assertGreaterEqual(reading[0], least)
                self.assertLessEqual(reading[0], most)

    def test_a_text_as_high_as_its_glyphs(self):
        shot = self.shot("height", "white",
                         [("text", "#333333", 8, "会议设置")])
        reading = shot.text_contrast(0, 0, W, H)
        self.assertIsNotNone(reading)
        # 13 points at ImageMagick's 72 dots an inch: a CJK glyph's ink
        # some 12 rows, its antialiased rims included.
        self.assertGreaterEqual(reading[1], 10)
        self.assertLessEqual(reading[1], 15)

    def test_each_text_of_a_box_on_its_own(self):
        shot = self.shot("two", "white",
                         [("text", "#222222", 8, "会议主题"),
                          ("text", "#b7b7b7", 130, "进行中")])
        found = sorted(shot.texts(0, 0, W, H), key=lambda t: t.box[0])
        self.assertEqual(2, len(found), found)
        self.assertGreater(found[0].contrast, 12.0)
        self.assertLess(found[1].contrast, 2.1)
        self.assertLess(found[0].box[0] + found[0].box[2], 130)
        self.assertGreaterEqual(found[1].box[0], 130)


class ContrastCheckTest(Drawn):
    def test_the_texts_that_fail_and_those_not_judged(self):
        for name, background, steps, nodes, weak, unjudged in CHECKS:
            with self.subTest(name):
                shot = self.shot(name, background, steps)
                seen, _ = sx.unshaded(nodes, nodes)
                found, counted = sx.contrast_findings(shot, seen, set())
                self.assertEqual(weak, [f.split(" (")[0] for f in found],
                                 found)
                self.assertEqual(unjudged, dict(counted))

    def test_a_shade_counts_what_it_leaves_out(self):
        nodes = [SHADE, node("label", "会议主题", LEFT),
                 node("push button", "离开会议", RIGHT),
                 node("label", "离开会议", RIGHT, index=1)]
        seen, left_out = sx.unshaded(nodes, nodes)
        self.assertEqual([SHADE, nodes[3]], seen)
        self.assertEqual({ROOM: 2}, dict(left_out))


if __name__ == "__main__":
    unittest.main(verbosity=2)
