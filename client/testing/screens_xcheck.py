#!/usr/bin/python3
"""The client's screens as a person sees them: one staged Corvala on Xvfb
with a window manager (openbox, no compositing manager) and a system tray
(fake_tray.py), against the services of meeting_run.py, with the
translation file the program ships, driven through the accessibility bus
(screens_atspi.py, corvala_atspi.py).

  screens_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU SHOTS
                    [COMPOSITOR]

Visits the start window and the sign-in page, the main window with its
meeting lists (once the running demo meeting shows in them) and a
meeting's details, the tray icon's tip and menu, both tabs of the
settings, the create and reserve pages, the join page, the room window of
the demo meeting with a headless participant in it, its more-menu and the
media settings its 设置 opens, participants page, share selector and share
picker (offering a window of another program, xclock, by its title, and
sharing it), the chat (a line sent through it), the leave dialog, and the
message box of a meeting number the meeting service refuses. On each,
what a person sees:
- every showing push button, toggle button, check box, radio button and
  page tab carries a name that is not empty and is no object name of the
  client's forms or code, and the middle of its area is not blank;
- a check box and a radio button draw their indicator;
- every control lies inside its window and its parent, and no label's
  text runs past its box's right or bottom edge (one whose height the
  picture under it hides is counted and printed);
- every text of a label or a control (the texts beside a check box's or
  radio button's indicator, a checkable button's) stands out from its own
  background by a contrast of 4.5:1 (3:1 for large text, 20 pixels of ink
  and more), measured on its own glyphs: a faint text fails beside a dark
  one too, and so does one that shows nothing (the colours the forms give
  below it stay, on the widgets given them: GIVEN_COLOURS); the texts the
  measure cannot judge are counted and printed;
  what a window's shade covers, in the shade's own window, is not read
  (how many nodes are out of sight and under a shade is printed);
- a dialog or message box holds no empty text, and the screen shows the
  texts it must (the version, the leave dialog's question, the message);
- the light windows hold no pure black where the style gives them a
  background.
A program takes the compositing manager's selection, as a manager starting
later does: the client's windows turn see-through (its log says so), and
opaque again when it lets go.

With COMPOSITOR (a compositing manager's program, such as xcompmgr) the
manager runs on the display from before the client starts: the client's
windows are see-through from the start (its log says so), and the same
screens pass the same checks as the manager composes them.

Findings that the look's own files must mend are listed in
KNOWN_FINDINGS: each is printed "KNOWN ..." instead of failing the run,
and "GONE ..." once the screen no longer shows it (then take it out).

The screenshots are kept in SHOTS (NN-screen.png). Prints "ok ..." or
"FAIL ..." per check; on a failure the run's folder is kept and named.
"""

import collections
import glob
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.abspath(os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import meeting_run as mr  # noqa: E402
import screen_pixels as px  # noqa: E402
import xvfb_session as xs  # noqa: E402

ATSPI = os.path.join(HERE, "screens_atspi.py")
ROOM = "8800123"
# Its subject, as the meeting service gives it.
MEETING = "Demo meeting"
# A chat line the run sends.
CHAT_LINE = "hello from the screens run"
# The room window opens at (400, 200) with 1054 x 717 at least, and no
# window manager maximises it: the screen holds it whole.
SCREEN = "1600x1000x24"
# A window's share of pure black pixels above which its background is
# taken as missing (a few glyphs are black in no style of ours).
BLACK_SHARE = 0.01
# Contrast of a text against its background: at least 4.5:1, 3:1 for large
# text (18 points, 24 pixels: some 20 pixels of ink).
CONTRAST, LARGE_CONTRAST, LARGE_INK = 4.5, 3.0, 20


def meeting_card(n):
    """A meeting's card in the main window's lists: named by its subject,
    described by its number."""
    return n["role"] == "list item" and n.get("description", "").isdigit()


def in_settings(*names):
    """The controls of the settings windows named |names|."""
    return lambda n: n["window"] == "设置" and n["name"].strip() in names


# The colours the forms give, below 4.5:1, that stay as given on the
# widgets given them, and on those alone: (whether a node is one of them,
# the texts' colours, the backgrounds they are given on).
GIVEN_COLOURS = (
    # The meeting card's date and creator.
    (meeting_card, ("#999999",), ("#ffffff",)),
    # The avatars on the card: a generated avatar is its colour's square,
    # its letters in white.
    (meeting_card, ("#f6b565", "#f07363", "#af8b7c", "#578bab", "#369bec",
                    "#6072a5", "#28c196", "#56ccb5", "#ecba41", "#51bfe4"),
     ("#ffffff",)),
    # The accent: the current settings tab's caption and the media
    # settings' device checks (on the style's checked and hovered button
    # too).
    (in_settings("账号", "意见反馈", "检查麦克风", "检查扬声器"), ("#1fab89",),
     ("#ffffff", "#e8f0fb")),
)


def given(n, t):
    """Whether text |t| of node |n| is in a colour its widget is given."""
    return any(is_one(n) and t.colour in colours and
               t.background in backgrounds
               for is_one, colours, backgrounds in GIVEN_COLOURS)


# A button this size or less holds an icon, not a caption.
ICON = 30
# The most a window manager's frame adds to a window's width or height.
FRAME = 40
# What a person presses.
CONTROLS = ("push button", "toggle button", "check box", "radio button",
            "page tab")
WINDOW_ROLES = ("frame", "dialog", "alert", "window", "filler")
# A screen settles when two readings of its nodes, taken one after the
# other, agree; within this many seconds.
SETTLE = 20

# Findings on screens whose look other files own, "screen: check: what"
# (what: the control's text, before any measure in brackets): printed as
# KNOWN while they show, as GONE when they no longer do.
# None shows today: every check holds on every screen, and a finding that
# comes back fails the run. A real one the look cannot mend yet goes here,
# with what it is, until it is mended.
KNOWN_FINDINGS = set()

# The texts of the shipped translation file, read in main().
TEXTS = {}


def shipped(key):
    """The shipped text of |key|; where there is none, a text no screen
    shows (and the check that says so fails)."""
    text = TEXTS.get(key, "")
    if not text.strip():
        xs.check(False, "the shipped texts hold %s" % key)
        return "<no text for %s>" % key
    return text


def object_names():
    """Every object name the client's forms and code give a widget."""
    names = set()
    for ui in glob.glob(os.path.join(CLIENT, "**", "*.ui"), recursive=True):
        with open(ui, encoding="utf-8") as f:
            names.update(re.findall(r'<widget class="[^"]+" name="([^"]+)"',
                                    f.read()))
    pattern = re.compile(r'(?:setObjectName|addToolButton|addNumButton|'
                         r'hoverButton\(this,)\s*\(?\s*(?:QStringLiteral\()?'
                         r'"([A-Za-z_][A-Za-z0-9_]*)"')
    for cc in glob.glob(os.path.join(CLIENT, "**", "*.cc"), recursive=True):
        if "testing" in cc or cc.endswith("test.cc"):
            continue
        with open(cc, encoding="utf-8") as f:
            names.update(pattern.findall(f.read()))
    return names


def indicator_names():
    """The names of the forms' check boxes and radio buttons: the controls
    that draw an indicator beside their text (a checkable button shows as
    a check box on the bus, and draws none)."""
    import xml.etree.ElementTree as ET
    names = set()
    for ui in glob.glob(os.path.join(CLIENT, "**", "*.ui"), recursive=True):
        for w in ET.parse(ui).iter("widget"):
            if w.get("class") not in ("QCheckBox", "QRadioButton"):
                continue
            for prop in w.findall("property"):
                if prop.get("name") in ("text", "accessibleName"):
                    text = prop.findtext("string") or ""
                    if text.strip():
                        names.add(text.strip())
    return names


def stack(client):
    """The boxes (x, y, w, h, title) of the client's mapped windows on the
    screen, the topmost first (menus and tips among them): the root's children in
    their order, each by the client's windows within it (a window
    manager's frame holds one), where the tree puts them."""
    mapped = {int(w) for w in xs.out(
        ["xdotool", "search", "--onlyvisible", "--pid",
         str(client.proc.pid), "--name", ""], client.env).split()}
    line = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*?)"|\(has no name\)).*?'
                      r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+"
                      r"\s+\+(-?\d+)\+(-?\d+)\s*$")
    rows = [m for m in map(line.match, xs.out(
        ["xwininfo", "-root", "-tree"], client.env).splitlines()) if m]
    boxes = []
    for m in rows:
        # Untitled: a window manager's frame or Qt's helper, none of the
        # client's own windows (its menus and tips carry its name too).
        if int(m.group(2), 16) in mapped and m.group(3):
            w, h, x, y = (int(v) for v in m.group(4, 5, 6, 7))
            boxes.append((x, y, w, h, m.group(3) or ""))
    return boxes


def on_view(n, boxes, whole=False):
    """Whether |n| is in sight: the topmost window at its middle (and,
    |whole|, at its corners) is its own (the bus may give a window's box
    with the manager's frame round it)."""
    own = n.get("window_box") or []
    if len(own) != 4:
        return False
    ox, oy, ow, oh = own
    x0, y0 = n["x"] + 1, n["y"] + 1
    x1, y1 = n["x"] + n["w"] - 2, n["y"] + n["h"] - 2
    points = [((x0 + x1) // 2, (y0 + y1) // 2)]
    if whole:
        points += [(x0, y0), (x1, y0), (x0, y1), (x1, y1)]
    for at_x, at_y in points:
        top = next((b for b in boxes if b[0] <= at_x < b[0] + b[2] and
                    b[1] <= at_y < b[1] + b[3]), None)
        if top is None:
            return False
        x, y, w, h, title = top
        # Two windows may take the same place: the title tells them
        # apart.
        if title != n.get("window") and any(
                b[:4] == top[:4] and b[4] == n.get("window") for b in boxes):
            return False
        if not (ox - 2 <= x and oy - 2 <= y and x + w <= ox + ow + 2 and
                y + h <= oy + oh + 2 and ow - w <= FRAME and
                oh - h <= FRAME):
            return False
    return True


# A CJK text's ink spans some 0.9 of its em, antialiased rows included:
# its em is at least this share of the ink's height.
INK_TO_EM = 0.85


# The least advance of a character, in ems: a CJK character's is one em, a
# digit's half of one, any other's a quarter.
def least_width(text, em):
    width = 0.0
    for ch in text:
        if ord(ch) >= 0x2e80:
            width += 1.0
        elif ch.isdigit():
            width += 0.5
        elif not ch.isspace():
            width += 0.25
    return width * em


def inner(c):
    """The middle of a node's area, a fifth of it in from each side."""
    dx, dy = max(2, c["w"] // 5), max(2, c["h"] // 5)
    return (c["x"] + dx, c["y"] + dy, max(1, c["w"] - 2 * dx),
            max(1, c["h"] - 2 * dy))


def area(c):
    return c["x"], c["y"], c["w"], c["h"]


# Where a check box's or radio button's text starts when no indicator is
# found: its indicator's 14 pixels and the 6 of spacing the style gives.
INDICATOR_ROOM = 20


def text_box(shot, n):
    """The part of |n|'s box its text takes: a label's whole box; a check
    box's or radio button's right of its indicator (whose rows are no
    text's ink), where Qt draws one."""
    if n["role"] == "label":
        return area(n)
    found = shot.indicator(*area(n))
    start = n["x"] + INDICATOR_ROOM
    if found:
        # The text starts with its first ink beyond the indicator (and
        # the antialiased column of its rim).
        after = found[0] + found[2] + 1
        ink = shot.first_ink(after, n["y"], n["x"] + n["w"] - after,
                             n["h"])
        start = ink if ink is not None else after
    start = min(start, n["x"] + n["w"] - 1)
    return start, n["y"], n["x"] + n["w"] - start, n["h"]


def label_text(n):
    """What a label reads: its text, else its name."""
    return (n.get("text") or n.get("name") or "").strip()


def atspi(client, *args, timeout=90):
    r = subprocess.run(["/usr/bin/python3", ATSPI] + list(args),
                       env=xs.client_env(client.env), capture_output=True,
                       text=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def nodes_of(out):
    return [json.loads(line) for line in out.splitlines()
            if line.startswith("{")]


def look(client):
    code, out, err = atspi(client, "look")
    return nodes_of(out) if code == 0 else None


def settled(client):
    """The screen's nodes once two readings in a row agree (what shows,
    where, with which text); the last reading when they never do."""
    def key(nodes):
        return [(n["role"], n["name"], n["text"], n["x"], n["y"], n["w"],
                 n["h"]) for n in nodes or []]
    last = look(client)
    end = time.monotonic() + SETTLE
    while time.monotonic() < end:
        now = look(client)
        if now and key(now) == key(last):
            return now
        last = now
    return last or []


def windows(client):
    """The client's mapped top-level windows: (title, x, y, w, h)."""
    found = []
    ids = xs.out(["xdotool", "search", "--onlyvisible", "--pid",
                  str(client.proc.pid), "--name", ""], client.env).split()
    for w in ids:
        geometry = xs.out(["xdotool", "getwindowgeometry", "--shell", w],
                          client.env)
        v = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(v.get("WIDTH", 0)) < 100 or int(v.get("HEIGHT", 0)) < 60:
            continue
        title = xs.out(["xdotool", "getwindowname", w], client.env).strip()
        # Untitled: Qt's own helper windows, never painted.
        if not title:
            continue
        found.append((title, int(v["X"]), int(v["Y"]), int(v["WIDTH"]),
                      int(v["HEIGHT"])))
    return found


def inside(c, box, slack=1):
    x, y, w, h = box
    return (c["x"] >= x - slack and c["y"] >= y - slack and
            c["x"] + c["w"] <= x + w + slack and
            c["y"] + c["h"] <= y + h + slack)


def unshaded(found, seen):
    """|seen| but for what a window's shade darkens, the nodes of the
    shade's own window: a person reads the page over it, in a window of
    its own, which may take the same place. And how many nodes each shade
    leaves out, by its window's title."""
    shaded = {n["window_index"]: n["window"] for n in found
              if n.get("shade")}
    kept, left_out = [], collections.Counter()
    for n in seen:
        if not n.get("shade") and n.get("window_index") in shaded:
            left_out[shaded[n["window_index"]]] += 1
        else:
            kept.append(n)
    return kept, left_out


def contrast_findings(shot, nodes, indicators):
    """The texts of |nodes| (labels and controls) that do not stand out
    from their own background: a check box's and a radio button's right
    of their indicator (|indicators|: the names of those that draw one),
    a checkable button's (a check box to the bus) in its whole box. And
    those the measure cannot judge, by why (Shot.reading): a text that
    shows nothing at all is one that fails."""
    weak = []
    unjudged = collections.defaultdict(list)
    for n in nodes:
        text = label_text(n) if n["role"] == "label" else n["name"]
        if not (text or "").strip():
            continue
        indicator = n["role"] in ("check box", "radio button") and \
            n["name"].strip() in indicators
        box = text_box(shot, n) if indicator else area(n)
        # An icon-sized button shows a picture, held to 3:1 as large
        # text is.
        icon = n["role"] != "label" and not indicator and \
            max(n["w"], n["h"]) <= ICON
        texts, why = shot.reading(*box)
        if why == px.UNSEEN:
            weak.append("%s (%s at %d,%d)" % (text.strip(), why, box[0],
                                              box[1]))
            continue
        if why is not None:
            unjudged[why].append(text.strip())
            continue
        for t in texts:
            need = LARGE_CONTRAST if t.height >= LARGE_INK or icon \
                else CONTRAST
            if t.contrast < need and not given(n, t):
                weak.append("%s (%.1f:1 at %d,%d)" % (
                    text.strip(), t.contrast, t.box[0], t.box[1]))
                break
    return weak, unjudged


class Screens:
    def __init__(self, client, shots):
        self.client = client
        self.shots = shots
        self.count = 0
        self.names = object_names()
        self.indicators = indicator_names()
        self.known_seen = set()
        os.makedirs(shots, exist_ok=True)
        for old in glob.glob(os.path.join(shots, "*.png")) + \
                glob.glob(os.path.join(shots, "*.json")):
            os.remove(old)

    def shot(self, screen):
        self.count += 1
        return px.Shot(self.client.env, os.path.join(
            self.shots, "%02d-%s.png" % (self.count, screen)))

    def finding(self, screen, check, bad):
        """Checks that |bad| (the names of what fails |check|) is empty,
        apart from the known findings, which are printed as such."""
        def key(b):
            return "%s: %s: %s" % (screen, check, b.split(" (")[0].strip())
        known = [b for b in bad if key(b) in KNOWN_FINDINGS]
        for b in known:
            self.known_seen.add(key(b))
            print("KNOWN %s: %s: %s" % (screen, check, b), flush=True)
        new = [b for b in bad if b not in known]
        xs.check(not new, "%s: %s %s" % (screen, check, new))

    def visit(self, screen, light=True, on_top=None, shows=(), nodes=None):
        """Checks the screen showing now; |light|: its windows are the
        light ones, whose background the style gives everywhere;
        |on_top|: the title of a window over the others, whose nodes alone
        are seen (those it covers still need names); |shows|: texts that
        must show on it; |nodes|: what shows, when read already (a
        menu)."""
        found = nodes if nodes is not None else settled(self.client)
        shot = self.shot(screen)
        # What the bus read beside the screenshot, to read the two together.
        with open(os.path.join(self.shots, "%02d-%s.json" % (
                self.count, screen)), "w", encoding="utf-8") as f:
            json.dump(found, f, ensure_ascii=False, indent=0)
        controls = [c for c in found if c["role"] in CONTROLS +
                    ("menu item", "check menu item")]
        xs.check(bool(controls) or nodes is not None,
                 "%s: controls show (%d)" % (screen, len(controls)))
        unnamed = [c for c in controls if not (c["name"] or "").strip()]
        by_object = [c["name"] for c in controls if c["name"] in self.names]
        boxes = stack(self.client)
        # A menu's entries show on their own window, over everything.
        seen = found if nodes is not None else \
            [n for n in found if on_view(n, boxes)]
        print("note %s: %d of %d nodes in sight" % (screen, len(seen),
                                                    len(found)), flush=True)
        seen, shaded = unshaded(found, seen)
        for title, count in sorted(shaded.items()):
            print("note %s: the shade over %r leaves out %d nodes" % (
                screen, title, count), flush=True)
        if on_top:
            tops = [w for w in windows(self.client) if w[0] == on_top]
            xs.check(len(tops) == 1, "%s: one window %r shows" % (screen,
                                                                 on_top))
            # The window on top: all of it in sight.
            seen = [c for c in found if c.get("window") == on_top]
            print("note %s: %d nodes of %r on top" % (screen, len(seen),
                                                     on_top), flush=True)
            xs.check(bool(seen), "%s: %r holds controls" % (screen, on_top))
        seen_controls = [c for c in seen if c["role"] in CONTROLS +
                         ("menu item", "check menu item")]
        # What shows whole: the pixels read are its own.
        whole = seen if nodes is not None or on_top else \
            [n for n in seen if on_view(n, boxes, whole=True)]
        shown_controls = [c for c in whole if c in seen_controls]
        shown_labels = [c for c in whole if c["role"] in ("label",
                                                          "list item")]
        self.finding(screen, "every control has a name",
                     ["%s at %d,%d" % (c["role"], c["x"], c["y"])
                      for c in unnamed])
        self.finding(screen, "no control is named by its object name",
                     by_object)
        # Inside the control's frame: a frame alone is no picture.
        self.finding(screen, "no control's area is blank",
                     [c["name"] for c in shown_controls
                      if not shot.varies(*inner(c))])
        self.finding(screen, "check boxes and radio buttons draw their "
                     "indicator",
                     [c["name"] for c in shown_controls
                      if c["role"] in ("check box", "radio button") and
                      c["name"].strip() in self.indicators and
                      not shot.has_indicator(*area(c))])
        self.finding(screen, "no window is named by its object name",
                     [n["name"] for n in seen
                      if n["role"] in WINDOW_ROLES and
                      n["name"] in self.names])
        self.whole(screen, shot, seen_controls, shown_controls,
                   shown_labels)
        self.contrast(screen, shot, shown_controls, shown_labels)
        self.dialog_texts(screen, shot, whole)
        texts = {label_text(n) for n in seen} | \
            {(n["name"] or "").strip() for n in seen}
        for want in shows:
            ok = any(want(t) if callable(want) else t == want for t in texts)
            xs.check(ok, "%s: the screen shows %s" % (
                screen, want.__doc__ if callable(want) else repr(want)))
        if light:
            for title, x, y, w, h in windows(self.client):
                if "会议号" in title:
                    continue
                share = shot.black_share(x, y, w, h)
                xs.check(share <= BLACK_SHARE, "%s: window %r at %d,%d %dx%d "
                         "is not black where its background is (%.3f "
                         "black)" % (screen, title, x, y, w, h, share))
        return seen

    def whole(self, screen, shot, seen_controls, shown_controls,
              shown_labels):
        """Nothing cut: every control inside its window and its parent,
        and no text wider than its box (at the least width its characters
        take at the height its ink shows)."""
        outside = []
        for c in seen_controls:
            box = tuple(c.get("window_box") or ())
            parent = tuple(c.get("parent") or (0, 0, 0, 0))
            if len(box) == 4 and not inside(c, box):
                outside.append("%s (its window %r)" % (c["name"].strip(),
                                                       c["window"]))
            elif parent[2] > 0 and parent[3] > 0 and \
                    c.get("parent_role") not in WINDOW_ROLES and \
                    not inside(c, parent):
                outside.append("%s %dx%d (its %s %dx%d)" % (
                    c["name"].strip(), c["w"], c["h"], c["parent_role"],
                    parent[2], parent[3]))
        self.finding(screen, "every control lies inside its window and "
                     "its parent", outside)
        wide = []
        # A box with no plain background or no ink (a picture) gives no
        # height to measure the text at: counted and printed.
        unmeasured = []
        for n in shown_labels + [c for c in shown_controls
                                 if c["role"] in ("check box",
                                                  "radio button") and
                                 c["name"].strip() in self.indicators]:
            text = label_text(n) if n["role"] == "label" else n["name"]
            lines = [l.strip() for l in text.split("\n") if l.strip()]
            if len(lines) != 1:
                continue
            box = text_box(shot, n)
            height = shot.text_height(*box)
            if height is None:
                unmeasured.append(lines[0])
                continue
            room = box[2]
            # Beside an indicator the text has the box to itself: all its
            # rows count, those its strokes cross from side to side too.
            ink = height if n["role"] == "label" else \
                shot.ink_height(*box)
            need = least_width(lines[0], ink * INK_TO_EM)
            # A text cut off reaches the box's edge; one that wraps or
            # fits does not.
            if need > room + 2 and shot.reaches_right(*box):
                wide.append("%s (%d wide, its text %d at least)" % (
                    lines[0], room, need))
        print("note %s: texts whose width cannot be measured: %s" % (
            screen, "%d %s" % (len(unmeasured), unmeasured) if unmeasured
            else "none"), flush=True)
        self.finding(screen, "no text is wider than its box", wide)

    def contrast(self, screen, shot, seen_controls, seen_labels):
        """Every text of a label or a control against its own background
        (contrast_findings); how many the measure cannot judge is
        printed."""
        weak, unjudged = contrast_findings(shot, seen_labels + seen_controls,
                                           self.indicators)
        print("note %s: texts the measure cannot judge: %s" % (
            screen, "; ".join("%d %s %s" % (len(texts), why, texts)
                              for why, texts in sorted(unjudged.items()))
            or "none"), flush=True)
        self.finding(screen, "texts stand out from their background", weak)

    def dialog_texts(self, screen, shot, seen):
        """A dialog's or message box's labels: none empty where it shows
        nothing (an image label draws its picture)."""
        # A dialog: a window that asks or tells something, smaller than the
        # room window (itself a dialog to the bus).
        dialogs = {n["name"] for n in seen if n["role"] in ("dialog",
                                                            "alert") and
                   n["w"] * n["h"] < 800 * 600}
        empty = [n for n in seen if n["role"] == "label" and
                 n.get("window") in dialogs and not label_text(n) and
                 n["w"] > 20 and not shot.varies(*area(n))]
        self.finding(screen, "no dialog text is empty",
                     ["label at %d,%d %dx%d" % (n["x"], n["y"], n["w"],
                                                n["h"]) for n in empty])

    def stale_findings(self):
        for f in sorted(KNOWN_FINDINGS - self.known_seen):
            print("GONE %s" % f, flush=True)


def act(client, what, *args, timeout=150):
    code, out, err = client.access(*args, timeout=timeout)
    xs.check(code == 0, "%s: %s" % (what, err[-300:]))
    return code == 0


def own(client, what, *args, timeout=90):
    code, out, err = atspi(client, *args, timeout=timeout)
    xs.check(code == 0, "%s: %s" % (what, err[-300:]))
    return code == 0


def room_open(client):
    return any("会议号" in title for title, *_ in windows(client))


def fallback_lines(client):
    """The client log's lines of its compositing watch, in order."""
    lines = []
    for log in sorted(glob.glob(os.path.join(client.home, "custom", "logs",
                                             "*.txt"))):
        with open(log, encoding="utf-8", errors="replace") as f:
            lines += [l for l in f if "compositing manager" in l]
    return lines


def follows_a_manager(client):
    """A manager takes the selection: the client's windows go see-through;
    it lets go: opaque again (the client's log says so each time)."""
    def said(text, count):
        return sum(text in l for l in fallback_lines(client)) >= count
    xs.check(said("no compositing manager: opaque windows", 1),
             "without a compositing manager the windows are opaque")
    holder = xs.start(["/usr/bin/python3", os.path.join(HERE,
                                                        "fake_compositor.py")],
                      xs.program_env(client.env), stdin=subprocess.PIPE,
                      stdout=subprocess.PIPE, text=True)
    xs.check(holder.stdout.readline().strip() == "owner",
             "a program holds the compositing manager's selection")
    xs.check(bool(xs.wait_for(lambda: said(
        "compositing manager runs: see-through windows", 1), 10)),
        "a manager that starts later makes the windows see-through")
    holder.stdin.close()
    holder.wait(timeout=10)
    xs.check(bool(xs.wait_for(lambda: said(
        "no compositing manager: opaque windows", 2), 10)),
        "when it goes the windows are opaque again")


def box_open(client):
    """Whether one of the client's message boxes shows (titled with the
    note's text)."""
    note = shipped("nyx3.note")
    return any(title == note for title, *_ in windows(client))


def refused_join(run, client, screens):
    """The meeting service refuses the meeting's number: the client's own
    message box says so, in the shipped words, and is checked as every
    other screen is."""
    run.running_services.rest_command({"reply": {
        "path": "/nyx2api/v1/room/get_room_params", "status": 200,
        "body": json.dumps({"ret": 10502, "msg": "room id is wrong"})}})
    act(client, "opens the join page", "press", "加入会议")
    act(client, "types the meeting number", "type", "请输入会议号", ROOM)
    act(client, "joins", "press_last", "加入会议")
    xs.check(bool(xs.wait_for(lambda: box_open(client), 30)),
             "a message box says the meeting number is wrong")
    wrong = shipped("nyx3.join.fail.roomid_wrong")
    screens.visit("message-box", on_top=shipped("nyx3.note"), shows=[wrong])
    act(client, "confirms the message box", "answer",
        shipped("nyx3.confirm"))
    xs.check(bool(xs.wait_for(lambda: not box_open(client), 10)),
             "the message box closes")
    xs.check(not room_open(client), "no room window opens")


def composed_by(client, compositor):
    """Starts |compositor| on the client's display, before the client."""
    xs.start([compositor], xs.program_env(client.env),
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def see_through_from_the_start(client):
    """The client says nothing of a manager it finds at its start, and
    turns see-through when one it missed takes the selection late."""
    def see_through():
        lines = fallback_lines(client)
        return not lines or "compositing manager runs" in lines[-1]
    xs.check(bool(xs.wait_for(see_through, 10)),
             "with a compositing manager running the windows are "
             "see-through")


def tray_at():
    """Where the tray holds the icon: at the top, over no control of the
    windows (the maximised room window's title bar is empty there)."""
    return 240, 2


def start_tray(client):
    """A system tray on the client's display, before the client starts:
    the client docks its icon there."""
    x, y = tray_at()
    tray = xs.start(["/usr/bin/python3", os.path.join(HERE, "fake_tray.py"),
                     str(x), str(y)], xs.program_env(client.env),
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    xs.check(tray.stdout.readline().strip() == "tray",
             "a system tray holds the tray's selection")
    return tray


# The longest the room window waits before it hides its toolbar: after the
# pointer leaves it (1 s) or rests off the toolbars (3 s).
TOOLBAR_HIDES_S = 3


def room_box(client):
    """(x, y, w, h) of the room window as it is now (maximised, or back at
    its own size after a share), or None."""
    boxes = [b for b in windows(client) if "会议号" in b[0]]
    if not boxes:
        return None
    return max(boxes, key=lambda b: b[3] * b[4])[1:]


def rest_on_toolbar(client, what):
    """Brings the pointer to rest on the room toolbar, the 60 pixels at the
    room window's bottom, where the toolbar stays however long a press
    takes (the window need not be maximised: a share's end brings it back
    at its own size); whether the window shows."""
    box = room_box(client)
    xs.check(box is not None, "%s: the room window shows" % what)
    if box is None:
        return False
    x, y, w, h = box
    xs.out(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2),
            "mousemove", str(x + w // 2), str(y + h - 30)], client.env)
    # Past the time the window would take to hide a toolbar the pointer
    # were not on.
    time.sleep(TOOLBAR_HIDES_S + 0.5)
    return True


def press_toolbar(client, what, description):
    """Presses the room toolbar's button described |description|: the
    toolbar hides while the pointer rests off it, and shows again when it
    moves over the window; the pointer rests on it first."""
    if not rest_on_toolbar(client, what):
        return
    code, _, err = client.access("press_desc", description)
    xs.check(code == 0, what if code == 0 else "%s: %s" % (
        what, err.strip()[-300:]))


def more_settings(client, screens):
    """更多 → 设置: the media settings open over the room window, and
    close."""
    if not rest_on_toolbar(client, "opens the more menu"):
        return
    entries = menu(client, "/usr/bin/python3", mr.ATSPI, "press_desc",
                   shipped("nyx3.more"))
    entry = next((e for e in entries or [] if e["name"].strip() == "设置"),
                 None)
    xs.check(entry is not None, "the more menu offers 设置 (%s)" % (
        [e["name"] for e in entries or []],))
    if entry is None:
        close_menu(client)
        return
    xs.out(["xdotool", "mousemove", str(entry["x"] + entry["w"] // 2),
            str(entry["y"] + entry["h"] // 2), "click", "1"], client.env)
    xs.check(bool(xs.wait_for(lambda: any(
        title == "设置" for title, *_ in windows(client)), 20)),
        "设置 opens the media settings")
    screens.visit("media-settings", light=False, on_top="设置")
    act(client, "closes the media settings", "press_desc", "关闭设置")
    xs.check(bool(xs.wait_for(lambda: not any(
        title == "设置" for title, *_ in windows(client)), 10)),
        "the media settings close")


def menu(client, *command):
    """The entries of the menu that |command| (run in the client's
    session) opens, or None."""
    code, out, err = atspi(client, "menu_after", *command)
    return nodes_of(out) if code == 0 else None


def close_menu(client):
    xs.out(["xdotool", "key", "Escape"], client.env)


def tray_screens(client, screens, tray):
    """The tray icon: its tip when the pointer rests on it, and its menu
    on a right click."""
    xs.check(tray.stdout.readline().startswith("docked"),
             "the client docks its icon in the tray")
    x, y = tray_at()
    cx, cy = x + 12, y + 12
    before = set(b[:4] for b in stack(client))
    xs.out(["xdotool", "mousemove", "600", "900"], client.env)
    xs.out(["xdotool", "mousemove", str(cx), str(cy)], client.env)
    tip = xs.wait_for(lambda: [b for b in set(b[:4] for b in stack(client))
                               - before if b[1] < 200], 10)
    xs.check(bool(tip), "a tip shows while the pointer rests on the tray "
             "icon")
    if tip:
        shot = screens.shot("tray-tip")
        reading = shot.text_contrast(*tip[0])
        xs.check(reading is not None and reading[0] >= CONTRAST,
                 "the tray icon's tip shows a text that stands out "
                 "(%s)" % (reading,))
    xs.out(["xdotool", "mousemove", "600", "900"], client.env)
    entries = menu(client, "xdotool", "mousemove", str(cx), str(cy),
                   "click", "3")
    xs.check(bool(entries), "a right click on the tray icon opens its menu")
    if entries:
        screens.visit("tray-menu", nodes=entries,
                      shows=[shipped("nyx3.logout")])
    close_menu(client)


def share_screens(client, screens):
    """The share selector and the share picker: a window of another
    program (xclock) is offered by its title, and shared."""
    clock = xs.start(["xclock", "-geometry", "160x160+40+40"],
                     xs.program_env(client.env),
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xs.check(bool(xs.wait_for(lambda: xs.out(
        ["xdotool", "search", "--onlyvisible", "--pid", str(clock.pid)],
        client.env).split(), 10)), "xclock shows its window")
    # The selector stands on the toolbar, and hides with it.
    rest_on_toolbar(client, "opens the share selector")
    act(client, "opens the share selector", "press_any",
        shipped("nyx3.meeting.share_screen"))
    screens.visit("share-selector", light=False, shows=["共享桌面"])
    act(client, "picks the desktop and windows", "press", "共享桌面")
    picker = screens.visit("share-picker", light=False)
    offered = any(n["name"].strip() == "xclock" for n in picker)
    screens.finding("share-picker", "xclock's window is offered by its "
                    "title", [] if offered else ["xclock"])
    if not offered:
        act(client, "cancels the share", "press", "取消")
        clock.terminate()
        return
    act(client, "picks xclock's window", "click", "xclock")
    act(client, "confirms the share", "press", "确定")
    xs.check(bool(xs.wait_for(lambda: any(
        n["name"] == "结束共享" for n in look(client) or []), 20, step=0.5)),
        "xclock's window is shared: the share's toolbar shows")
    act(client, "ends the share", "press_any", "结束共享")
    xs.check(bool(xs.wait_for(lambda: room_open(client), 20)),
             "the room window comes back")
    clock.terminate()


def host_marked(text):
    """a name with the host's mark"""
    return text.endswith("(%s)" % shipped("nyx3.meeting.host"))


def a_version(text):
    """a version beside 版本: (digits and dots)"""
    return re.fullmatch(r"v?\d+(\.\d+)+", text) is not None


def main():
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__)
    compositor = sys.argv[7] if len(sys.argv) == 8 else None
    missing = mr.missing_tools(("import", "convert", "xdotool", "xwininfo",
                                "openbox", "xclock") +
                               ((compositor,) if compositor else ()))
    xs.check(not missing, "the tools are there (missing: %s)" % missing)
    if missing:
        return 1
    program, library, media_server, fixtures, pdu, shots = sys.argv[1:7]
    with open(os.path.join(program, "custom", "stringVars.json"),
              encoding="utf-8") as f:
        TEXTS.update(json.load(f))
    run = mr.Run(program, library, media_server, fixtures, pdu,
                 prefix="corvala-screens-")
    try:
        run.services()
        # The client signs in as the meeting's host; another account's
        # headless participant is in the meeting.
        guest = run.participant("carol", "Carol (headless)", 7, 440, ROOM)
        xs.check(guest.expect("joined", 40) is not None,
                 "the headless participant is in meeting %s" % ROOM)
        c = run.client("screens", 3, 440, screen=SCREEN,
                       window_manager=True)
        if compositor:
            composed_by(c, compositor)
        tray = start_tray(c)
        c.start()
        s = Screens(c, shots)

        s.visit("login", shows=["版本:", a_version])
        if compositor:
            see_through_from_the_start(c)
        else:
            follows_a_manager(c)
        act(c, "opens the login page", "front")
        s.visit("login-page")
        act(c, "signs in", "signin", "demo", "demo1234")
        xs.check(c.find("Demo User", 40, anywhere=True),
                 "the main window opens")
        # The main window as a person meets it: its list of meetings
        # loaded, the running demo meeting in it.
        xs.check(bool(xs.wait_for(lambda: any(
            (n["name"] or "").strip() == MEETING for n in look(c) or []),
            40, step=0.5)), "the main window lists the running meeting")
        s.visit("main", shows=[MEETING])
        tray_screens(c, s, tray)
        act(c, "opens the not started meetings", "click", "未开始")
        s.visit("list-unstarted")
        act(c, "opens the ended meetings", "click", "已结束")
        s.visit("list-ended")
        act(c, "opens the started meetings", "click", "进行中")
        act(c, "opens the demo meeting's details", "click", MEETING)
        s.visit("meeting-details", shows=[ROOM])
        act(c, "goes back to the meeting lists", "press_last", "返回")

        act(c, "opens the settings", "press", "设置")
        s.visit("settings-account")
        act(c, "opens the feedback tab", "click", "意见反馈")
        s.visit("settings-feedback")
        act(c, "closes the settings", "press_desc", "关闭设置")

        act(c, "opens the join page", "press", "加入会议")
        s.visit("join")
        act(c, "types the meeting number", "type", "请输入会议号", ROOM)
        act(c, "joins", "press_last", "加入会议")
        xs.check(bool(xs.wait_for(lambda: room_open(c), 40)),
                 "the room window of %s opens" % ROOM)
        act(c, "maximises the room window", "press", "最大化会议窗口")
        s.visit("meeting", light=False)
        # The shown toolbar's more button (the screen toolbar's hides).
        entries = menu(c, "/usr/bin/python3", mr.ATSPI, "press_desc",
                       shipped("nyx3.more"))
        xs.check(bool(entries), "the more button opens its menu")
        if entries:
            s.visit("more-menu", light=False, nodes=entries)
        close_menu(c)
        more_settings(c, s)
        share_screens(c, s)
        press_toolbar(c, "opens the participants page", "Users")
        s.visit("participants", light=False, shows=[host_marked])
        press_toolbar(c, "opens the chat", "Chats")
        act(c, "sends a chat line", "type", "消息", CHAT_LINE, "enter")
        # The IM service logs a request's lengths, not its texts.
        xs.check(bool(xs.wait_for(lambda: [
            r for r in run.running_services.mx.json("request")
            if r.get("op") == "SendTextMessageEX" and
            len(CHAT_LINE) in r.get("lengths", [])], 20, step=0.5)),
            "the chat line goes to the IM service")
        s.visit("chat", light=False)
        act(c, "presses leave", "press_any", shipped("nyx3.meeting.leave"))
        s.visit("leave-dialog", light=False, shows=[
            shipped("nyx3.meeting.tip.leave_room_master_title"),
            shipped("nyx3.meeting.tip.leave_room_master_tips")])
        act(c, "leaves", "answer", "离开会议")
        xs.check(bool(xs.wait_for(lambda: not room_open(c), 30)),
                 "the room window closes")
        # The main window's pages that take its place.
        act(c, "opens the reserve page", "press", "预约会议")
        s.visit("reserve")
        act(c, "goes back to the main window", "press_last", "返回")
        act(c, "opens the create page", "press", "创建会议")
        s.visit("create")
        act(c, "goes back to the main window again", "press_last", "返回")
        refused_join(run, c, s)
        s.stale_findings()
        del guest
    finally:
        status = run.finish()
    print("screenshots in %s" % shots, flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
