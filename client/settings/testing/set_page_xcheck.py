#!/usr/bin/python3
"""Checks the room settings page over a real room's modules on a real X
server (Xvfb), as set_page_xtest shows it: the engine initialised against
the fake meeting service, a room obtained and not joined, the devices the
virtual ones of NYX_VIRTUAL_AV (camera pattern, microphone tone, speaker
file).

- the page lists the virtual microphone, speaker and camera, each the
  current entry of its combo;
- clicked by xdotool, the video tab previews the virtual camera: with the
  window made taller by xdotool, zbarimg reads its EAN-8 (the pattern's
  two digits first) from a shot of the preview (import -window root, cut
  to the preview), and the frame count in it moves on;
- the speaker test plays the staged 1 kHz ring (sox) to the virtual
  speaker, and a second click stops it;
- the microphone test plays the microphone's tone back to the speaker;
- an xdotool drag of the recording volume's handle is what the audio
  device then gives (getRecordingVolume) and what the slider shows.

usage: set_page_xcheck.py PROGRAM
Every process it starts is ended by its id; every wait is bounded.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check  # noqa: E402

PROGRAM = sys.argv[1]
PATTERN = 37
TONE_HZ = 440
# A tone stands out when its power is this many times that of a frequency
# nobody plays.
STANDS_OUT = 100.0


class Program(xs.Program):
    def __init__(self, env):
        super().__init__(PROGRAM, env)

    def journal(self):
        """({combo: current id}, {combo: [(id, text)]}, {widget: (x, y, w,
        h)}, stack page)."""
        self.send("journal")
        current, entries, widgets, page = {}, {}, {}, None
        while True:
            line = self.lines.expect("", timeout=10)
            if line is None or line == "journal end":
                return current, entries, widgets, page
            words = line.split(" ")
            if words[0] == "combo":
                current[words[1]] = words[2] if len(words) > 2 else ""
                entries.setdefault(words[1], [])
            elif words[0] == "entry":
                entries.setdefault(words[1], []).append((words[2], " ".join(words[3:])))
            elif words[0] == "widget":
                widgets[words[1]] = tuple(int(v) for v in words[2:6])
            elif words[0] == "page":
                page = int(words[1])

    def ask(self, command, answer):
        self.send(command)
        line = self.lines.expect(answer + " ", timeout=10)
        return line.split()[1:] if line else None


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def click(env, rect):
    x, y = centre(rect)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env,
                   timeout=10)


def barcodes(env, runtime, rect):
    """The EAN-8 numbers zbarimg reads in the screen's |rect|."""
    shot = os.path.join(runtime, "shot.png")
    crop = os.path.join(runtime, "preview.png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=False)
    x, y, w, h = rect
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", crop],
                   timeout=30, check=False)
    r = subprocess.run(["zbarimg", "--raw", "-q", crop], capture_output=True, text=True,
                       timeout=30)
    return [t.strip() for t in r.stdout.splitlines() if len(t.strip()) == 8]


def hear(program, seconds):
    """(1 kHz, microphone tone) power ratios of what the speaker played in
    the next |seconds|."""
    program.ask("mark", "marked")
    time.sleep(seconds)
    said = program.ask("hear", "hear")
    if not said:
        return 0, 0.0, 0.0
    return int(said[0]), float(said[1]), float(said[2])


def main():
    try:
        env = xs.open_session("xvfb-set-page-")
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    # The ring the speaker test plays lies in the program folder.
    ring = os.path.join(os.path.dirname(PROGRAM), "Ring.wav")
    made = subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", ring,
                           "synth", "3", "sine", "1000", "vol", "0.5"],
                          capture_output=True, timeout=30)
    check(made.returncode == 0, "sox makes the 1 kHz ring (%s)" % made.stderr.strip())
    speaker = os.path.join(runtime, "speaker.wav")
    env = dict(env, NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" % (PATTERN, TONE_HZ, speaker))
    program = Program(env)
    ready = None
    end = time.monotonic() + 60
    while ready is None or not ready.startswith(("ready", "failed")):
        ready = program.lines.expect("", timeout=max(0.1, end - time.monotonic()))
        if ready is None:
            break
    check(ready is not None and ready.startswith("ready"),
          "the engine initialises against the service, the room is joined and the "
          "page shows (%s)" % ready)
    if ready is not None and not ready.startswith("ready"):
        ready = None
    if ready is None:
        with open(os.path.join(runtime, "program.log"), errors="replace") as log:
            print(log.read()[-4000:])
        return
    time.sleep(0.5)

    current, entries, widgets, page = program.journal()
    check(page == 1, "the page opens on the audio tab (%s)" % page)
    # The engine gives the devices ids of its own; the names are the
    # virtual devices'.
    for combo, name in (("comboBox_mic", "Nyx Virtual Microphone"),
                        ("comboBox_speaker", "Nyx Virtual Speaker"),
                        ("comboBox_camera", "Nyx Virtual Camera %d" % PATTERN)):
        listed = entries.get(combo, [])
        check([e[1] for e in listed] == [name] and current.get(combo) == listed[0][0],
              "%s lists %s, current (%s, current %s)" % (combo, name, listed,
                                                        current.get(combo)))

    # The volume handle, dragged by the mouse as a user does.
    handle = widgets.get("handle")
    groove = widgets.get("recording_volume")
    check(handle is not None and groove is not None, "the journal places the volume handle")
    if handle and groove:
        before = program.ask("volume", "volume")
        hx, hy = centre(handle)
        target = groove[0] + groove[2] * 3 // 4
        subprocess.run(["xdotool", "mousemove", str(hx), str(hy), "mousedown", "1"], env=env,
                       timeout=10)
        for step in range(1, 11):
            x = hx + (target - hx) * step // 10
            subprocess.run(["xdotool", "mousemove", str(x), str(hy)], env=env, timeout=10)
            time.sleep(0.03)
        subprocess.run(["xdotool", "mouseup", "1"], env=env, timeout=10)
        after = xs.wait_for(lambda: (lambda v: v if v and v != before else None)(
            program.ask("volume", "volume")), timeout=5)
        check(after is not None and int(after[0]) == int(after[1]) and
              abs(int(after[1]) - 74) <= 3,
              "the dragged handle sets the recording volume near 3/4 "
              "(device, slider before %s, after %s)" % (before, after))

    # The speaker test plays the ring; the second click stops it.
    check("pushButton_speaker" in widgets, "the journal places the speaker test button")
    if "pushButton_speaker" in widgets:
        samples, k1, mic = hear(program, 1.0)
        check(k1 < STANDS_OUT, "before the test the speaker plays no 1 kHz (%.1f)" % k1)
        click(env, widgets["pushButton_speaker"])
        time.sleep(0.5)
        samples, k1, mic = hear(program, 1.5)
        check(samples > 0 and k1 > STANDS_OUT,
              "the speaker test plays the 1 kHz ring to the virtual speaker "
              "(%d samples, ratio %.1f)" % (samples, k1))
        click(env, widgets["pushButton_speaker"])
        time.sleep(0.5)
        samples, k1, mic = hear(program, 1.0)
        check(k1 < STANDS_OUT, "a second click stops the ring (%.1f)" % k1)

    # The microphone test loops the microphone's tone to the speaker.
    check("pushButton_mic" in widgets, "the journal places the microphone test button")
    if "pushButton_mic" in widgets:
        click(env, widgets["pushButton_mic"])
        time.sleep(0.5)
        samples, k1, mic = hear(program, 2.0)
        check(samples > 0 and mic > STANDS_OUT and k1 < STANDS_OUT,
              "the microphone test plays the %d Hz tone back (%d samples, tone %.1f, "
              "1 kHz %.1f)" % (TONE_HZ, samples, mic, k1))
        click(env, widgets["pushButton_mic"])
        time.sleep(0.5)
        samples, k1, mic = hear(program, 1.0)
        check(mic < STANDS_OUT, "a second click ends the loop (%.1f)" % mic)

    # The video tab previews the virtual camera.
    check("btn_video" in widgets, "the journal places the video tab's button")
    if "btn_video" in widgets:
        click(env, widgets["btn_video"])
        # The preview fills its area, cutting the frame's top and bottom
        # at the form's 496 x 200, and the camera's barcode lies at the
        # bottom: a taller window gives a taller preview area that shows it.
        found = xs.wait_for(lambda: xs.out(["xdotool", "search", "--name", "^设置$"],
                                           env).split())
        check(bool(found), "xdotool finds the page's window")
        if found:
            subprocess.run(["xdotool", "windowsize", found[0], "600", "800"], env=env,
                           timeout=10)
        shown = xs.wait_for(lambda: (lambda j: j if j[2].get("widget_show", (0, 0, 0, 0))[3] > 300
                                     else None)(program.journal()), timeout=10)
        _, _, shown, page = shown or program.journal()
        check(page == 2 and "widget_show" in shown,
              "the video tab shows the preview area (page %s)" % page)
        if "widget_show" in shown:
            first = xs.wait_for(lambda: barcodes(env, runtime, shown["widget_show"]),
                                timeout=20, step=0.3)
            check(bool(first) and all(c.startswith("%02d" % PATTERN) for c in first),
                  "the preview shows the virtual camera's pattern %d (%s)" % (PATTERN, first))
            if first:
                later = xs.wait_for(
                    lambda: [c for c in barcodes(env, runtime, shown["widget_show"])
                             if c[2:7] != first[0][2:7]], timeout=10, step=0.3)
                check(bool(later) and later[0].startswith("%02d" % PATTERN),
                      "the preview's frames move on (%s then %s)" % (first, later))

    program.send("quit")
    xs.check_ends_cleanly(program.proc, timeout=30)
    # Under ThreadSanitizer the program's reports go to its error output.
    with open(os.path.join(runtime, "program.log"), errors="replace") as log:
        text = log.read()
    races = text.count("WARNING: ThreadSanitizer")
    check(races == 0, "ThreadSanitizer reports nothing (%d reports)" % races)
    if races:
        at = text.index("WARNING: ThreadSanitizer")
        print(text[at:at + 20000])


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if xs.failures else 0)
