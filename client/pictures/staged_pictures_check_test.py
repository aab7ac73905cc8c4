#!/usr/bin/python3
"""The staged pictures' check on small program folders: it passes the
theme's renderings and names every picture that is missing, not listed in
pictures.txt, or not the file the build rendered."""
import hashlib
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import staged_pictures_check  # noqa: E402

LISTING = """# path icon colour size
custom/images/warn_tips.png  dialog-warning  #e5a50a 36
custom/images/toolbar/mic.png audio-input-microphone #ffffff 24
custom/images/unrendered.png dialog-error #e01b24 36
pictures/mask.png - #00000078 26 mask
"""
RENDERED = {
    "custom/images/warn_tips.png": b"\x89PNG warning as rendered",
    "custom/images/toolbar/mic.png": b"\x89PNG microphone as rendered",
    "pictures/mask.png": b"\x89PNG mask as rendered",
}
READ = ["custom/images/warn_tips.png"]
COMPILED_IN = [":/Editor/mask.png"]
QRC = """<!DOCTYPE RCC><RCC version="1.0">
<qresource prefix="/Editor"><file alias="mask.png">%s</file></qresource>
</RCC>"""


class Folders:
    """A program folder holding the renderings, the client's source folder
    with pictures.txt and a resources folder, and the renderings' digests."""

    def __init__(self, root):
        self.program = root / "program"
        self.source = root / "source"
        self.rendered = root / "rendered"
        self.write(self.source / "pictures/pictures.txt", LISTING.encode())
        (self.source / "resources").mkdir(parents=True)
        for path, data in RENDERED.items():
            self.write(self.program / path, data)
            self.write(self.rendered / (path + ".sha256"),
                       (hashlib.sha256(data).hexdigest() + "\n").encode())
        self.write(self.program / "custom/qss/loginframe.qss",
                   b"QPushButton#mic { image: url(custom/images/toolbar/mic.png); }")
        # The build's resource file, beside the renderings it compiles in.
        self.write(self.program / "pictures/editor.qrc",
                   (QRC % "mask.png").encode())

    @staticmethod
    def write(path, data):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)

    def sheet(self, text):
        self.write(self.program / "custom/qss/extra.qss", text.encode())

    def check(self, read=READ):
        return staged_pictures_check.check(self.program, self.source,
                                           self.rendered, read, COMPILED_IN)


def placeholder_in_resources(f):
    # What the build does with one: the resources are copied over the
    # renderings.
    data = b"\x89PNG drawn by hand"
    f.write(f.source / "resources/custom/images/warn_tips.png", data)
    f.write(f.program / "custom/images/warn_tips.png", data)


def stale_copy_staged(f):
    f.write(f.program / "custom/images/warn_tips.png", b"\x89PNG an older file")


def sheet_reads_a_picture_of_its_own(f):
    f.write(f.program / "custom/images/button.png", b"\x89PNG a button")
    f.sheet("MsgBox QPushButton { border-image: url(ABSOLUTE_PATH/custom/images/button.png); }")


def sheet_reads_a_missing_picture(f):
    f.sheet("QLabel { image: url(custom/images/gone.png); }")


def program_reads_an_unlisted_picture(f):
    f.write(f.program / "custom/images/head.png", b"\x89PNG a blue square")
    return READ + ["custom/images/head.png"]


def listed_picture_never_rendered(f):
    f.write(f.program / "custom/images/unrendered.png", b"\x89PNG copied")
    return READ + ["custom/images/unrendered.png"]


def compiled_in_from_the_sources(f):
    # A resource file of the sources naming a picture drawn by hand.
    f.write(f.source / "settings/images/mask.png", b"\x89PNG drawn by hand")
    f.write(f.source / "settings/editor.qrc", (QRC % "images/mask.png").encode())
    (f.program / "pictures/editor.qrc").unlink()


def compiled_in_by_two_resource_files(f):
    f.write(f.source / "settings/images/mask.png", b"\x89PNG drawn by hand")
    f.write(f.source / "settings/editor.qrc", (QRC % "images/mask.png").encode())


def compiled_in_picture_stale(f):
    f.write(f.program / "pictures/mask.png", b"\x89PNG an older mask")


def compiled_in_picture_missing(f):
    (f.program / "pictures/mask.png").unlink()


class StagedPicturesCheckTest(unittest.TestCase):

    def test_the_renderings_pass(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(Folders(pathlib.Path(d)).check(), [])

    def test_each_fault_is_named(self):
        cases = [
            (placeholder_in_resources, [
                "placeholder staged over the theme's picture: "
                "resources/custom/images/warn_tips.png",
                "not the theme's rendering: custom/images/warn_tips.png "
                "(read by the program)"]),
            (stale_copy_staged, [
                "not the theme's rendering: custom/images/warn_tips.png "
                "(read by the program)"]),
            (sheet_reads_a_picture_of_its_own, [
                "not from the icon theme: custom/images/button.png (extra.qss)"]),
            (sheet_reads_a_missing_picture, [
                "missing picture: custom/images/gone.png (extra.qss)"]),
            (program_reads_an_unlisted_picture, [
                "not from the icon theme: custom/images/head.png "
                "(read by the program)"]),
            (listed_picture_never_rendered, [
                "never rendered: custom/images/unrendered.png "
                "(read by the program)"]),
            (compiled_in_from_the_sources, [
                "not from the icon theme: :/Editor/mask.png (compiled in)"]),
            (compiled_in_by_two_resource_files, [
                "compiled in twice: :/Editor/mask.png"]),
            (compiled_in_picture_stale, [
                "not the theme's rendering: pictures/mask.png (compiled in)"]),
            (compiled_in_picture_missing, [
                "missing picture: :/Editor/mask.png (compiled in)"]),
        ]
        for change, faults in cases:
            with self.subTest(change.__name__), \
                    tempfile.TemporaryDirectory() as d:
                f = Folders(pathlib.Path(d))
                read = change(f) or READ
                self.assertEqual(f.check(read), faults)


if __name__ == "__main__":
    unittest.main()
