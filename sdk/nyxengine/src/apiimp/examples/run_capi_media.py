#!/usr/bin/python3
"""Media through the C functions of two C hosts in one room of the test
room server: an importer fed an H.264 clip and an AAC tone that ffmpeg
made, and a stream-out recorder of everybody's sound on the other side.
The recorder's PCM must read in sox as 16 kHz mono carrying the tone, and
its render of the importer's camera on an Xvfb window must show the clip;
and the recorded frames of that camera must pass ffprobe -f h264.

  run_capi_media.py MEDIA_HOST FIXTURES_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_capi_hosts import CONFIG, start_room_server  # noqa: E402
from run_capi_meeting import start_xvfb  # noqa: E402

TONE_HZ = 1000
# The importer's own microphone, which the fed sound replaces.
OWN_TONE_HZ = 600
# The recorder takes this much sound; its last seconds must carry the
# tone.
RECORD_SECONDS = 10
CHECKED_SECONDS = 3
ROOM = "room-c-media"
ACCESS_KEY = "c-media-key"
SECRET_KEY = "c-media-secret"


def virtual_av(pattern, tone, speaker):
    """The environment of a host with the virtual camera and sound devices
    (tone 0: a silent microphone)."""
    return dict(os.environ, NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" %
                (pattern, tone, speaker))


def tools_missing():
    missing = [t for t in ("ffmpeg", "ffprobe", "sox", "Xvfb", "identify")
               if not shutil.which(t)]
    return missing


def make_media(folder):
    clip = os.path.join(folder, "clip.h264")
    tone = os.path.join(folder, "tone.aac")
    quiet = ["-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
    subprocess.check_call(
        ["ffmpeg"] + quiet + ["-f", "lavfi", "-i",
                              "testsrc=size=320x240:rate=15", "-t", "4",
                              "-c:v", "libx264", "-preset", "veryfast",
                              "-bf", "0", "-g", "15", "-pix_fmt", "yuv420p",
                              "-bsf:v", "h264_metadata=aud=insert",
                              "-f", "h264", clip])
    subprocess.check_call(
        ["ffmpeg"] + quiet + ["-f", "lavfi", "-i",
                              "sine=frequency=%d:sample_rate=44100" % TONE_HZ,
                              "-t", "4", "-ac", "2", "-c:a", "aac",
                              "-f", "adts", tone])
    return clip, tone


def wait_for(host, name, word):
    """Echoes |host|'s lines until one starts with |word|; that line, or
    None when the host ended first."""
    for line in host.stdout:
        print(name + ":", line.rstrip(), flush=True)
        if line.startswith(word):
            return line
    return None


def sox_frequency(pcm):
    """sox's reading of the last seconds of raw 16-bit PCM as 16 kHz mono:
    (seconds in all, Hz)."""
    start = max(0.0, os.path.getsize(pcm) / 32000.0 - CHECKED_SECONDS)
    out = subprocess.run(
        ["sox", "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16",
         "-c", "1", pcm, "-n", "trim", "%.2f" % start, "stat"],
        stderr=subprocess.PIPE, text=True).stderr
    seconds = re.search(r"Length \(seconds\):\s+([0-9.]+)", out)
    hz = re.search(r"Rough\s+frequency:\s+(-?[0-9]+)", out)
    return (float(seconds.group(1)) + start if seconds else 0.0,
            int(hz.group(1)) if hz else 0, out)


def main():
    media_host, fixtures = sys.argv[1:3]
    missing = tools_missing()
    if missing:
        print("missing tools: %s" % " ".join(missing), file=sys.stderr)
        return 1
    folder = tempfile.mkdtemp(prefix="capi_media_")
    xvfb, display = start_xvfb()
    room_server, room_port = start_room_server(fixtures)
    service = subprocess.Popen(
        [sys.executable, os.path.join(fixtures, "rest_service.py")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    importer = recorder = None
    try:
        clip, tone = make_media(folder)
        port = service.stdout.readline().split()[0]
        url = "http://127.0.0.1:%s" % port
        # Both hosts sign in with the keys.
        service.stdin.write(json.dumps({"keys": {
            "access_key": ACCESS_KEY, "secret_key": SECRET_KEY}}) + "\n")
        service.stdin.flush()
        service.stdout.readline()
        service.stdin.write(json.dumps({"reply": {
            "path": "/sdk/config/serverinfo", "status": 200,
            "body": CONFIG % (room_port, url)}}) + "\n")
        service.stdin.flush()
        service.stdout.readline()
        # The recorder is in the room first: the importer's sound and
        # pictures are announced to it when they are published.
        prefix = os.path.join(folder, "out")
        view = os.path.join(folder, "view.bmp")
        recorder = subprocess.Popen(
            [media_host, "record", url, ROOM, "c-recorder", prefix,
             str(RECORD_SECONDS)],
            stdout=subprocess.PIPE, text=True,
            env=dict(virtual_av(9, 0, os.path.join(folder, "b.wav")),
                     DISPLAY=display, NYX_RECORD_VIEW=view,
                     NYX_RECORD_VIEW_USER="c-importer"))
        if not wait_for(recorder, "recorder", "recording"):
            return 1
        importer = subprocess.Popen(
            [media_host, "import", url, ROOM, "c-importer", clip, tone],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env=virtual_av(7, OWN_TONE_HZ, os.path.join(folder, "a.wav")))
        line = wait_for(importer, "import", "feeding")
        # The capturers may not have started yet (1015); they exist (not
        # 1008).
        if not line or "1008" in line:
            print("the importer did not start feeding", file=sys.stderr)
            return 1
        rest = recorder.communicate(timeout=RECORD_SECONDS * 4)[0]
        print("recorder:", rest, flush=True)
        importer.stdin.write("stop\n")
        importer.stdin.flush()
        rest = importer.communicate(timeout=60)[0]
        print("import:", rest, flush=True)
        failed = 0
        if recorder.returncode != 0 or importer.returncode != 0:
            print("hosts exited %d %d" % (recorder.returncode,
                                           importer.returncode))
            failed += 1
        seconds, hz, text = sox_frequency(prefix + ".pcm")
        print("sox: %.2f s at 16 kHz mono, rough frequency %d Hz" %
              (seconds, hz), flush=True)
        if seconds < 1.0 or abs(hz - TONE_HZ) > 60:
            print(text)
            failed += 1
        # The recorder's render of the importer's camera: the clip's
        # colourful test pattern, not an empty picture.
        shown = subprocess.run(
            ["identify", "-format", "%m %w %h %[fx:standard_deviation]",
             view], stdout=subprocess.PIPE, text=True).stdout.split()
        print("render of the importer's camera:", shown, flush=True)
        if (len(shown) != 4 or not shown[0].startswith("BMP") or
                float(shown[3]) < 0.1):
            failed += 1
        if os.path.getsize(prefix + ".h264") > 0:
            probe = subprocess.run(
                ["ffprobe", "-v", "error", "-f", "h264", "-show_entries",
                 "stream=codec_name,width,height", "-of", "csv=p=0",
                 prefix + ".h264"], stdout=subprocess.PIPE, text=True)
            print("ffprobe:", probe.stdout.strip(), flush=True)
            if probe.returncode != 0 or "h264" not in probe.stdout:
                failed += 1
        else:
            print("no video frames were recorded")
            failed += 1
        print("%s" % ("failed" if failed else "passed"))
        return 1 if failed else 0
    finally:
        for host in (importer, recorder):
            if host and host.poll() is None:
                host.kill()
                host.wait()
        service.stdin.close()
        service.wait(timeout=10)
        room_server.stdin.close()
        room_server.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait()
        if not os.environ.get("NYX_CAPI_MEDIA_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print("kept", folder)


if __name__ == "__main__":
    sys.exit(main())
