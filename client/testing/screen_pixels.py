"""What a screenshot shows inside a box: the readings of the screens run
(screens_xcheck.py). A box is (x, y, w, h) on the screen."""

import collections
import subprocess

import xvfb_session as xs

# A pixel counts as ink when its colour differs from the box's background
# by more than this (the sum over the channels): where a text is cut, how
# wide and tall it is.
INK = 60
# A pixel belongs to a glyph when its colour differs from the box's
# background by more than this: a faint text's strokes too (a text at
# 1.1:1 on white differs by some 30).
GLYPH = 8
# The fewest pixels of a text: fewer are a stray mark.
STROKE = 6
# Why a box shows no text that can be read (Shot.reading): nothing in it
# stands out; and what the measure cannot judge.
UNSEEN = "nothing stands out from its background"
NO_BACKGROUND = "no plain background"
MERGED = "merged with a frame or its box's sides"
FEW = "too few pixels"
NO_BOX = "off the screen"
# How far in from a box's edges its frame and rounded corners reach.
EDGE = 3
# An indicator's outline, drawn in a style's light grey, still differs
# from a white box by about 120; antialiased rims by less.
RIM_INK = 40


def luminance(p):
    """Relative luminance of an sRGB pixel (3 bytes)."""
    def channel(v):
        c = v / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in p)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    hi, lo = max(la, lb), min(la, lb)
    return (hi + 0.05) / (lo + 0.05)


def distance(a, b):
    return abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])


class Shot:
    """A screenshot of a display, its pixels in memory."""

    def __init__(self, env, path):
        """Takes the screenshot of |env|'s display into |path|; with no
        |env|, reads the screenshot kept in |path|."""
        if env is not None:
            xs.out(["import", "-window", "root", path], env, timeout=30)
        raw = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=30).stdout
        # P6\n<w> <h>\n255\n<rgb...>
        head = raw.split(b"\n", 3)
        self.width, self.height = (int(v) for v in head[1].split())
        self.rgb = head[3]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]

    def pixels(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for row in range(y0, y1):
            start = (row * self.width + x0) * 3
            line = self.rgb[start:start + (x1 - x0) * 3]
            for i in range(0, len(line), 3):
                yield line[i:i + 3]

    def varies(self, x, y, w, h):
        seen = set()
        for p in self.pixels(x, y, w, h):
            seen.add(p)
            if len(seen) > 1:
                return True
        return False

    def black_share(self, x, y, w, h):
        total = black = 0
        for p in self.pixels(x, y, w, h):
            total += 1
            black += p == b"\0\0\0"
        return black / total if total else 0.0

    def background(self, x, y, w, h):
        """The box's most common colour and the share of the box it
        covers."""
        counts = collections.Counter(self.pixels(x, y, w, h))
        if not counts:
            return None, 0.0
        colour, n = counts.most_common(1)[0]
        return colour, n / sum(counts.values())

    def text_height(self, x, y, w, h):
        """The height of the tallest band of rows that hold a text's ink
        in the box (rows inked nearly all across, a border or a rule, left
        out); None when the box holds no ink or no plain background (a
        picture)."""
        bg, share = self.background(x, y, w, h)
        if bg is None or share < 0.4:
            return None
        inked = []
        count = 0
        for row in range(max(0, y), min(self.height, y + h)):
            line = [p for p in self.pixels(x, row, w, 1)
                    if distance(p, bg) > INK]
            if line and len(line) < 0.7 * w:
                inked.append(row)
                count += len(line)
        if count < 4:
            return None
        return longest_run(inked)

    def marks(self, x, y, w, h, bg):
        """The connected marks (pixels touching on a side or a corner) in
        the box of every pixel that differs from |bg| by more than GLYPH:
        each a Mark."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        cols, rows = x1 - x0, y1 - y0
        if cols <= 0 or rows <= 0:
            return []
        ink = bytearray(cols * rows)
        for r in range(rows):
            for c, p in enumerate(self.pixels(x0, y0 + r, cols, 1)):
                if distance(p, bg) > GLYPH:
                    ink[r * cols + c] = 1
        found = []
        for start in range(cols * rows):
            if ink[start] != 1:
                continue
            ink[start] = 2
            todo = [start]
            cells = []
            while todo:
                i = todo.pop()
                cells.append(i)
                r, c = divmod(i, cols)
                for dr in (-1, 0, 1):
                    for dc in (-1, 0, 1):
                        rr, cc = r + dr, c + dc
                        if 0 <= rr < rows and 0 <= cc < cols:
                            j = rr * cols + cc
                            if ink[j] == 1:
                                ink[j] = 2
                                todo.append(j)
            found.append(Mark(self, bg, x0, y0, cols, rows, cells))
        return found

    def texts(self, x, y, w, h):
        """The texts drawn in the box, each against the box's background:
        Text(contrast, height, box) for every run of glyphs on a line with
        no gap wider than half the line's height between them, its
        contrast that of its strongest pixel (a text is drawn in one
        colour; its best covered pixel comes nearest to it). A box's
        frame, its rounded corners, rules across it and stray pixels are
        no text. Empty when the box holds no plain background (a
        picture)."""
        return self.reading(x, y, w, h)[0]

    def reading(self, x, y, w, h):
        """(texts, why): the box's texts as texts() reads them and, when it
        reads none, why: UNSEEN when nothing but its frame stands out from
        its background by more than GLYPH (no text a person can read);
        NO_BACKGROUND when no colour covers enough of it to be the
        background a text stands on (a picture), MERGED when what stands
        out is a frame, corner or rule that a text inside goes into, or a
        text from one side of the box to the other, FEW when it is a stray
        mark or two, NO_BOX when the box is off the screen: the measure
        cannot judge these."""
        bg, share = self.background(x, y, w, h)
        if bg is None:
            return [], NO_BOX
        if share < 0.4:
            return [], NO_BACKGROUND
        marks = self.marks(x, y, w, h, bg)
        if not marks:
            return [], UNSEEN
        glyphs = [m for m in marks if m.is_glyph()]
        if not glyphs:
            # A frame alone (its rounded corners too) keeps to the box's
            # edges; anything inside them is a text gone into it.
            inside = self.marks(x + EDGE, y + EDGE, w - 2 * EDGE,
                                h - 2 * EDGE, bg)
            return [], MERGED if inside else UNSEEN
        # Lines: glyphs whose rows overlap, by their tops.
        lines = []
        for m in sorted(glyphs, key=lambda m: (m.top, m.left)):
            line = lines[-1] if lines else None
            if line is not None and m.top <= line["bottom"]:
                line["marks"].append(m)
                line["bottom"] = max(line["bottom"], m.bottom)
            else:
                lines.append({"marks": [m], "top": m.top,
                              "bottom": m.bottom})
        found = []
        for line in lines:
            height = line["bottom"] - line["top"] + 1
            gap = max(3, height // 2)
            run = []
            right = None
            for m in sorted(line["marks"], key=lambda m: m.left):
                if run and m.left - right > gap:
                    found.append(text_of(run))
                    run, right = [], None
                run.append(m)
                right = m.right if right is None else max(right, m.right)
            if run:
                found.append(text_of(run))
        found = [t for t in found if t.pixels >= STROKE]
        return found, None if found else FEW

    def text_contrast(self, x, y, w, h):
        """(contrast, height) of the weakest text in the box, or None when
        it shows none."""
        found = self.texts(x, y, w, h)
        if not found:
            return None
        weakest = min(found, key=lambda t: t.contrast)
        return weakest.contrast, weakest.height

    def reaches_right(self, x, y, w, h, within=3):
        """Whether the ink of the box's text comes within |within| columns
        of its right edge (rows inked nearly all across left out): where a
        text that does not fit is cut."""
        bg, share = self.background(x, y, w, h)
        if bg is None or share < 0.4:
            return False
        for row in range(max(0, y), min(self.height, y + h)):
            line = list(self.pixels(x, row, w, 1))
            inked = [i for i, p in enumerate(line) if distance(p, bg) > INK]
            if inked and len(inked) < 0.7 * w and inked[-1] >= w - within:
                return True
        return False

    def ink_height(self, x, y, w, h):
        """The height of the tallest band of rows that hold ink in a box
        with no frame (a text beside its indicator): every row that holds
        ink counts, however much of it (a CJK text's strokes run across
        it)."""
        bg, _ = self.background(x, y, w, h)
        if bg is None:
            return 0
        rows = [row for row in range(max(0, y), min(self.height, y + h))
                if any(distance(p, bg) > INK
                       for p in self.pixels(x, row, w, 1))]
        return longest_run(rows)

    def first_ink(self, x, y, w, h):
        """The first column of the box (from its left) that holds ink,
        or None."""
        bg, _ = self.background(x, y, w, h)
        if bg is None:
            return None
        for col in range(max(0, x), min(self.width, x + w)):
            if any(distance(p, bg) > INK for p in self.pixels(col, y, 1, h)):
                return col
        return None

    def indicator(self, x, y, w, h):
        """Where a check box's square or a radio button's circle is drawn
        at the left of the box: (left, top, size) of an outline of 10 to 20
        pixels, the ink all round it (a square's corners may be rounded),
        within the box's first 30 columns; None when none is."""
        bg, _ = self.background(x, y, w, h)
        if bg is None:
            return None

        def ink(px, py):
            p = self.at(px, py)
            return p is not None and distance(p, bg) > RIM_INK

        for size in range(20, 9, -1):
            for top in range(y, y + max(1, h - size + 1)):
                for left in range(x, x + max(1, min(30, w) - size + 1)):
                    if square(ink, left, top, size) or \
                            circle(ink, left, top, size):
                        return left, top, size
        return None

    def has_indicator(self, x, y, w, h):
        return self.indicator(x, y, w, h) is not None


class Mark:
    """Pixels of a box that touch each other and differ from its
    background: their bounds on the screen and their strongest contrast
    against the background."""

    def __init__(self, shot, bg, x0, y0, cols, rows, cells):
        self.pixels = len(cells)
        rs = [i // cols for i in cells]
        cs = [i % cols for i in cells]
        self.top, self.bottom = y0 + min(rs), y0 + max(rs)
        self.left, self.right = x0 + min(cs), x0 + max(cs)
        self.box_cols, self.box_rows = cols, rows
        self.edges = (min(cs) == 0, min(rs) == 0, max(cs) == cols - 1,
                      max(rs) == rows - 1)
        self.contrast, self.colour = max(
            (contrast(p, bg), p) for p in
            (shot.at(x0 + c, y0 + r) for r, c in zip(rs, cs)))
        self.background = bg

    def is_glyph(self):
        """Whether the mark can be (part of) a text: no frame round the
        box, no rounded corner of its face, no rule across it."""
        w = self.right - self.left + 1
        h = self.bottom - self.top + 1
        left, top, right, bottom = self.edges
        # Round the box, or across it from side to side.
        if (left and right) or (top and bottom):
            return False
        # In a corner: the face's rounding, the parent's colour beside it.
        if (left or right) and (top or bottom):
            return False
        # A rule: a few rows across most of the box.
        if h <= 3 and w >= 0.5 * self.box_cols:
            return False
        # An inner frame: round most of the box, hollow.
        if w >= 0.8 * self.box_cols and h >= 0.8 * self.box_rows and \
                self.pixels < 0.5 * w * h:
            return False
        return True


class Text:
    """A text of a box: its contrast against the box's background, the
    rows its ink spans and its bounds (x, y, w, h)."""

    def __init__(self, marks):
        strongest = max(marks, key=lambda m: m.contrast)
        self.contrast = strongest.contrast
        # Its colour (its strongest pixel's) and its background's, as
        # "#rrggbb".
        self.colour = "#" + bytes(strongest.colour).hex()
        self.background = "#" + bytes(strongest.background).hex()
        top = min(m.top for m in marks)
        bottom = max(m.bottom for m in marks)
        left = min(m.left for m in marks)
        right = max(m.right for m in marks)
        self.height = bottom - top + 1
        self.box = (left, top, right - left + 1, self.height)
        self.pixels = sum(m.pixels for m in marks)

    def __repr__(self):
        return "Text(%s on %s, %.2f:1, %d high at %s)" % (
            self.colour, self.background, self.contrast, self.height,
            self.box)


def text_of(marks):
    return Text(marks)


def longest_run(rows, gap=1):
    """The height of the tallest band of |rows| (sorted), gaps of |gap|
    rows within a band allowed."""
    best = run = 0
    last = None
    for r in rows:
        run = run + (r - last) if last is not None and r - last <= gap + 1 \
            else 1
        best = max(best, run)
        last = r
    return best


def square(ink, left, top, size):
    """Whether an outline of |size| pixels stands at (left, top): its four
    sides inked, but for the corners a border's radius (up to a quarter
    of the side) rounds off."""
    cut = size // 4
    run = range(cut, size - cut)
    edge = [(left + i, top) for i in run] + \
        [(left + i, top + size - 1) for i in run] + \
        [(left, top + i) for i in run] + \
        [(left + size - 1, top + i) for i in run]
    return sum(ink(px, py) for px, py in edge) >= 0.9 * len(edge)


def circle(ink, left, top, size):
    import math
    r = (size - 1) / 2.0
    cx, cy = left + r, top + r
    points = [(int(round(cx + r * math.cos(a * math.pi / 16))),
               int(round(cy + r * math.sin(a * math.pi / 16))))
              for a in range(32)]
    # Inside the rim a circle is open: its middle is not ink all over.
    return sum(ink(px, py) for px, py in points) >= 29 and \
        not all(ink(int(cx) + d, int(cy)) for d in (-2, 0, 2))
