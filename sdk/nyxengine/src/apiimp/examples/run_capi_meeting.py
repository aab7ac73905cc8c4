#!/usr/bin/python3
"""A meeting driven through C: the C host and the ctypes host join one
peer-to-peer room of the test room server, each with the virtual devices
of its process (the C host's camera shows pattern 7 and its microphone
plays 440 Hz, the ctypes host's pattern 9 and 1000 Hz), and each shows the
other's camera in a render on a window of its own on an Xvfb display.
ImageMagick's import of each window must hold the other's pattern (its
barcode, read by zbarimg; the windows lie side by side) and each virtual
speaker must play the other's tone.

  run_capi_meeting.py C_HOST LIBRARY FIXTURES_DIR
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_capi_hosts import CONFIG, start_room_server  # noqa: E402

ROOM = "room-c-meeting"
SIDES = {"c": (7, 440), "py": (9, 1000)}


def start_xvfb():
    """An Xvfb server on a free display: (process, display name)."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                             "800x480x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    number = number.decode().strip()
    return xvfb, ":" + number


def show_camera_lines(log):
    """The C host's engine log lines about cameras and publications: why
    it did not see the other's camera."""
    try:
        lines = open(log, errors="replace").read().splitlines()
    except OSError:
        print("no engine log at %s" % log)
        return
    keys = ("amera", "ebcam", "ublish", "user", "User")
    picked = [l for l in lines if any(k in l for k in keys)]
    print("c engine log: %d lines, %d about cameras and users; the last:"
          % (len(lines), len(picked)))
    for l in picked[-80:]:
        print("  " + l[:300])


def wait_for(host, name, word):
    """Echoes |host|'s lines until one starts with |word|; that line, or
    None when the host ended first."""
    for line in host.stdout:
        print(name + ":", line.rstrip(), flush=True)
        if line.startswith(word):
            return line
    return None


def pattern_in(window, display, path):
    """The pattern number of the barcode in an import of |window|."""
    env = dict(os.environ, DISPLAY=display)
    if subprocess.call(["import", "-window", window, path], env=env) != 0:
        return None
    out = subprocess.run(["zbarimg", "--raw", "-q", path],
                         stdout=subprocess.PIPE, text=True).stdout.split()
    return int(out[0][:2]) if out and out[0][:2].isdigit() else None


def goertzel(samples, rate, hz):
    """The mean Goertzel power at |hz| of |samples|."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / max(1, len(samples))


def tone_power(wav, hz):
    """The mean Goertzel power at |hz| of the first channel of |wav|, past
    its first second. The speaker's file is read while it grows: its
    header may count a block not yet all there."""
    w = wave.open(wav)
    rate, channels = w.getframerate(), w.getnchannels()
    data = w.readframes(w.getnframes())
    data = data[:len(data) // (2 * channels) * 2 * channels]
    samples = struct.unpack("<%dh" % (len(data) // 2), data)[::channels]
    return goertzel(samples[rate:], rate, hz)


def pcm_tone_power(pcm, hz):
    """tone_power of the recording's raw 16 kHz mono PCM as it grows."""
    try:
        data = open(pcm, "rb").read()
    except OSError:
        return 0
    data = data[:len(data) // 2 * 2]
    return goertzel(struct.unpack("<%dh" % (len(data) // 2), data)[16000:],
                    16000, hz)


def speaker_hears(wav, tone, own):
    """Whether the speaker's file holds |tone| far above its |own|."""
    try:
        want, mine = tone_power(wav, tone), tone_power(wav, own)
    except (OSError, EOFError, wave.Error, struct.error):
        return False
    return want > 1e6 and want > 100 * mine


def recording_sound(prefix, tone):
    """The C host's stream-out recording of the other's camera and sound:
    the video frames read as H.264 in ffprobe, the PCM as 16 kHz mono in
    sox, carrying the other's tone."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-f", "h264", "-show_entries",
         "stream=codec_name,width,height", "-of", "csv=p=0",
         prefix + ".h264"], stdout=subprocess.PIPE, text=True)
    print("ffprobe of the recorded video:", probe.stdout.strip(), flush=True)
    pcm = prefix + ".pcm"
    wav = prefix + ".wav"
    sox = subprocess.run(["sox", "-t", "raw", "-r", "16000", "-e", "signed",
                          "-b", "16", "-c", "1", pcm, wav],
                         stderr=subprocess.PIPE, text=True)
    power = tone_power(wav, tone) if sox.returncode == 0 else 0
    seconds = os.path.getsize(pcm) / 32000.0
    print("recorded sound: %.1f s at 16 kHz mono, %d Hz power %.3g" % (
        seconds, tone, power), flush=True)
    return (probe.returncode == 0 and probe.stdout.startswith("h264,")
            and seconds > 1 and power > 1e6)


def main():
    c_host, library, fixtures = sys.argv[1:4]
    missing = [t for t in ("Xvfb", "import", "zbarimg", "ffprobe", "sox")
               if not shutil.which(t)]
    if missing:
        print("missing tools: %s" % " ".join(missing), file=sys.stderr)
        return 1
    here = os.path.dirname(os.path.abspath(__file__))
    folder = tempfile.mkdtemp(prefix="capi_meeting_")
    xvfb, display = start_xvfb()
    room_server, room_port = start_room_server(fixtures)
    service = subprocess.Popen(
        [sys.executable, os.path.join(fixtures, "rest_service.py")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    hosts = {}
    try:
        port = service.stdout.readline().split()[0]
        url = "http://127.0.0.1:%s" % port
        service.stdin.write(json.dumps({"reply": {
            "path": "/sdk/config/serverinfo", "status": 200,
            "body": CONFIG % (room_port, url)}}) + "\n")
        service.stdin.flush()
        service.stdout.readline()
        commands = {
            "c": [c_host, url, ROOM, "c-meet", "meet", "py-meet"],
            "py": ["/usr/bin/python3", os.path.join(here, "capi_host.py"),
                   library, url, ROOM, "py-meet", "meet", "c-meet"]}
        for side, command in commands.items():
            pattern, tone = SIDES[side]
            env = dict(os.environ, DISPLAY=display,
                       NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" % (
                           pattern, tone, os.path.join(folder, side + ".wav")))
            if side == "c":
                env["NYX_MEET_RECORD"] = os.path.join(folder, "record")
                env["NYX_CAPI_LOG"] = os.path.join(folder, "c-engine.log")
            hosts[side] = subprocess.Popen(command, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, text=True,
                                           env=env)
        windows = {}
        for side, host in hosts.items():
            line = wait_for(host, side, "window ")
            if not line:
                print("%s host shows no window" % side)
                show_camera_lines(os.path.join(folder, "c-engine.log"))
                # What the other host got to, for the reason.
                for other, rest in hosts.items():
                    if other != side and rest.poll() is None:
                        rest.kill()
                    if other != side:
                        print(other + ":", rest.communicate(timeout=60)[0],
                              "(exit %s)" % rest.returncode, flush=True)
                return 1
            windows[side] = line.split()[1]
        failed = 0
        for side, other in (("c", "py"), ("py", "c")):
            seen = None
            for attempt in range(40):
                seen = pattern_in(windows[side], display,
                                  os.path.join(folder, "%s-%d.png" %
                                               (side, attempt)))
                if seen == SIDES[other][0]:
                    break
                time.sleep(0.25)
            print("%s window shows pattern %s" % (side, seen), flush=True)
            failed += seen != SIDES[other][0]
        # Sound for the speakers and the recording, whose first second is
        # left out: on a loaded machine the other's tone can come seconds
        # after its picture. Each file is read as it grows until it holds
        # the far tone (at most 60 s).
        def heard():
            return all(speaker_hears(os.path.join(folder, side + ".wav"),
                                     SIDES[other][1], SIDES[side][1])
                       for side, other in (("c", "py"), ("py", "c"))) and (
                os.path.exists(os.path.join(folder, "record.pcm")) and
                os.path.getsize(os.path.join(folder, "record.pcm")) > 32000
                and pcm_tone_power(os.path.join(folder, "record.pcm"),
                                   SIDES["py"][1]) > 1e6)
        waited = time.monotonic()
        while not heard() and time.monotonic() - waited < 60:
            time.sleep(0.25)
        print("sound after %.1f s" % (time.monotonic() - waited), flush=True)
        for side, host in hosts.items():
            host.stdin.write("leave\n")
            host.stdin.flush()
            rest = host.communicate(timeout=60)[0]
            print(side + ":", rest, flush=True)
            failed += host.returncode != 0
        failed += not recording_sound(os.path.join(folder, "record"),
                                      SIDES["py"][1])
        # Each speaker plays the other's tone, far above its own.
        for side, other in (("c", "py"), ("py", "c")):
            wav = os.path.join(folder, side + ".wav")
            want, own = (tone_power(wav, SIDES[other][1]),
                         tone_power(wav, SIDES[side][1]))
            print("%s speaker: %d Hz power %.3g, own %d Hz %.3g" % (
                side, SIDES[other][1], want, SIDES[side][1], own), flush=True)
            failed += not (want > 1e6 and want > 100 * own)
        print("failed" if failed else "passed")
        return 1 if failed else 0
    finally:
        for host in hosts.values():
            if host.poll() is None:
                host.kill()
                host.wait()
        service.stdin.close()
        service.wait(timeout=10)
        room_server.stdin.close()
        room_server.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait()
        if not os.environ.get("NYX_CAPI_MEETING_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print("kept", folder)


if __name__ == "__main__":
    sys.exit(main())
