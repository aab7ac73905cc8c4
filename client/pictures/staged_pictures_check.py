#!/usr/bin/python3
"""Every picture the client reads is in the staged program folder.

Usage: staged_pictures_check.py PROGRAM_FOLDER CLIENT_SOURCE_FOLDER

Checks the pictures the program reads by path (message boxes, lists,
toolbars, menus, tray, loading animations, the program's icon), every
url(...) of the staged style sheets, and the compiled-in pictures (":/...")
against the resource files that list them. Prints one line per missing
picture and exits 1 when any is missing.
"""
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
    """Maps ":/prefix/alias" to the file each resource file names."""
    found = {}
    for qrc in qrc_files:
        root = ElementTree.parse(qrc).getroot()
        for resource in root.iter("qresource"):
            prefix = resource.get("prefix", "/").strip("/")
            for entry in resource.iter("file"):
                name = entry.get("alias") or entry.text.strip()
                key = ":/" + "/".join(p for p in (prefix, name) if p)
                found[key] = qrc.parent / entry.text.strip()
    return found


def style_urls(text):
    for url in re.findall(r"url\(\s*([^)\s]+)\s*\)", text):
        yield url.strip("'\"")


def check(program, source):
    missing = []
    resources = resource_files(sorted(source.rglob("*.qrc")) +
                               sorted(program.rglob("*.qrc")))

    def exists(path, where):
        if path.startswith(":/"):
            target = resources.get(path)
            if target is None or not target.is_file():
                missing.append("%s (%s)" % (path, where))
            return
        relative = path.replace("ABSOLUTE_PATH", "").lstrip("/")
        if not (program / relative).is_file():
            missing.append("%s (%s)" % (path, where))

    for path in READ_BY_PATH:
        exists(path, "read by the program")
    for path in COMPILED_IN:
        exists(path, "compiled in")
    for sheet in STYLE_SHEETS:
        if not (program / sheet).is_file():
            missing.append("%s (style sheet)" % sheet)
    for sheet in sorted((program / "custom/qss").glob("*.qss")):
        for url in style_urls(sheet.read_text(encoding="utf-8")):
            exists(url, sheet.name)
    return missing


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    missing = check(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
    for line in missing:
        print("missing picture:", line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
