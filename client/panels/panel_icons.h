#pragma once

// The room panels' icons: read-only pictures under the program folder's
// custom/images/, each read once per process and shared by every row and
// dialog that shows it. GUI thread only.

#include <QPixmap>
#include <QString>

// The picture at |relativePath| ("custom/images/bt_audio_open.png") under
// the icon folder, or a null picture when it does not load. A file that
// does not load is logged once and not read again.
QPixmap panelIcon(const QString& relativePath);

// The full path of |relativePath| under the icon folder.
QString panelIconPath(const QString& relativePath);

// The folder the icons are read from, with a trailing slash: the program
// folder unless a test moved it. Moving it forgets every picture read.
QString panelIconRoot();
void setPanelIconRoot(const QString& root);
