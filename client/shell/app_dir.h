#pragma once

// The client's two folders. The program folder holds the read-only
// resources (translations, style sheets, images, the seeds of the settings);
// the data root takes everything the client writes: custom/ (settings,
// logs, dumps, caches, recordings), data/ and keys/.

#include <QString>

// The program file's folder with a trailing slash, computed once.
QString getAppDir();

// The data root with a trailing slash, computed once on first use (from any
// thread): made 0700 with its custom/ folder, and seeded from the program
// folder (see seedDataRoot).
QString getDataPath();

// Where the data root lies for these variables: $CORVALA_HOME, else
// $XDG_DATA_HOME/Corvala, else $HOME/.local/share/Corvala (an empty
// variable counts as unset). With a trailing slash.
QString resolveDataRoot(const QString& corvalaHome,
                        const QString& xdgDataHome,
                        const QString& home);

// Makes |dataRoot| (0700) and its custom/ folder (with custom/crash when
// custom/ is new), and copies
// custom/setting.ini and custom/sdk_server_config.xml from |appDir| where
// the data root has none (0600). False when the folder cannot be made.
bool seedDataRoot(const QString& appDir, const QString& dataRoot);

// Where a resource of the program is read: the data root's copy (a site's
// own file) when there is one, else the program folder's.
QString resourcePath(const QString& relativePath);
