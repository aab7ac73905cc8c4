#!/usr/bin/python3
"""Every picture the client reads is in the staged program folder, and every
one it reads from that folder is the icon theme's rendering.

Usage: staged_pictures_check.py PROGRAM_FOLDER CLIENT_SOURCE_FOLDER RENDERED_FOLDER

Checks the pictures the program reads by path (message boxes, lists,
toolbars, menus, tray, loading animations, the program's icon), every
url(...) of the staged style sheets, and the compiled-in pictures (":/...")
against the resource files that list them. A picture read from the program
folder, or compiled in from it, must be a row of pictures/pictures.txt (a
compiled-in one a file of the program folder, named by one resource file
only), no file of the client's resources folder may stand at its path (the
resources are copied over the renderings), and the staged file must be the one the build rendered: its
SHA-256 is the one the rendering left in RENDERED_FOLDER. Prints one line
per fault and exits 1 when there is any.
"""
import hashlib
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# The pictures the program opens by their path in the program folder.
READ_BY_PATH = [
    "Corvala.png",
    "custom/images/warn_tips.png",
    "custom/images/error_tips.png",
    "custom/images/head.png",
    "custom/images/tray_icon.png",
    "custom/images/loading.gif",
    "custom/images/loading_max.gif",
    "custom/images/icon-board.png",
    "custom/images/bt_audio_open.png",
    "custom/images/bt_audio_close.png",
    "custom/images/bt_video_open.png",
    "custom/images/bt_video_close.png",
    "custom/images/bt_handup.png",
    "custom/images/bt_more.png",
    "custom/images/AB_TreeView_noSelected.png",
    "custom/images/AB_TreeView_Selected_normal.png",
    "custom/images/AB_TreeView_Selected_point.png",
    "custom/images/menu_more_info.png",
    "custom/images/menu_more_settings.png",
    "custom/images/menu_more_lock.png",
    "custom/images/menu_invite_screen.png",
    "custom/images/menu_chat_screen.png",
    "custom/images/menu_info_screen.png",
    "custom/images/menu_setting_screen.png",
    "custom/images/menu_lock_screen.png",
] + ["custom/images/network/n0%d.png" % i for i in range(1, 6)] + [
    "custom/images/audio/a%d.png" % i for i in range(0, 5)]

# The pictures compiled into the program.
COMPILED_IN = [
    ":/images/clos_dlg.png",
    ":/HeadModify/Resource/HeadModify/head_mask.png",
    ":/HeadModify/Resource/HeadModify/icon_upload.png",
    ":/HeadModify/Resource/HeadModify/icon_preview.png",
    ":/Conference/Resource/Conference/icon_land_state.png",
]

# The style sheets the program loads.
STYLE_SHEETS = ["custom/qss/loginframe.qss"]


def resource_files(qrc_files):
    """Maps ":/prefix/alias" to the file each resource file names, and
    lists the paths that two resource files name (which of the two the
    program then holds is not said)."""
    found = {}
    twice = []
    for qrc in qrc_files:
        root = ElementTree.parse(qrc).getroot()
        for resource in root.iter("qresource"):
            prefix = resource.get("prefix", "/").strip("/")
            for entry in resource.iter("file"):
                name = entry.get("alias") or entry.text.strip()
                key = ":/" + "/".join(p for p in (prefix, name) if p)
                if key in found:
                    twice.append(key)
                found[key] = qrc.parent / entry.text.strip()
    return found, twice


def theme_pictures(listing):
    """The program-folder paths that pictures.txt renders from the theme."""
    paths = set()
    for line in listing.read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            paths.add(fields[0])
    return paths


def style_urls(text):
    for url in re.findall(r"url\(\s*([^)\s]+)\s*\)", text):
        yield url.strip("'\"")


def check(program, source, rendered, read_by_path=READ_BY_PATH,
          compiled_in=COMPILED_IN):
    faults = []
    resources, twice = resource_files(sorted(source.rglob("*.qrc")) +
                                      sorted(program.rglob("*.qrc")))
    theme = theme_pictures(source / "pictures" / "pictures.txt")
    seen = set()

    def rendering(relative, where):
        if relative in seen:
            return
        seen.add(relative)
        if relative not in theme:
            faults.append("not from the icon theme: %s (%s)" % (relative, where))
            return
        if (source / "resources" / relative).is_file():
            faults.append("placeholder staged over the theme's picture: "
                          "resources/%s" % relative)
        digest_file = rendered / (relative + ".sha256")
        if not digest_file.is_file():
            faults.append("never rendered: %s (%s)" % (relative, where))
            return
        staged = hashlib.sha256((program / relative).read_bytes()).hexdigest()
        if staged != digest_file.read_text(encoding="ascii").strip():
            faults.append("not the theme's rendering: %s (%s)" % (relative, where))

    def exists(path, where):
        if path.startswith(":/"):
            target = resources.get(path)
            if target is None or not target.is_file():
                faults.append("missing picture: %s (%s)" % (path, where))
                return
            if path in twice:
                faults.append("compiled in twice: %s" % path)
            # The build compiles in its renderings from the program
            # folder; a file of the sources is one drawn by hand.
            try:
                relative = target.resolve().relative_to(program.resolve())
            except ValueError:
                faults.append("not from the icon theme: %s (%s)" % (path, where))
                return
            rendering(relative.as_posix(), where)
            return
        relative = path.replace("ABSOLUTE_PATH", "").lstrip("/")
        if not (program / relative).is_file():
            faults.append("missing picture: %s (%s)" % (path, where))
            return
        rendering(relative, where)

    for path in read_by_path:
        exists(path, "read by the program")
    for path in compiled_in:
        exists(path, "compiled in")
    for sheet in STYLE_SHEETS:
        if not (program / sheet).is_file():
            faults.append("missing style sheet: %s" % sheet)
    for sheet in sorted((program / "custom/qss").glob("*.qss")):
        for url in style_urls(sheet.read_text(encoding="utf-8")):
            exists(url, sheet.name)
    return faults


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    faults = check(*(pathlib.Path(a) for a in sys.argv[1:]))
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
