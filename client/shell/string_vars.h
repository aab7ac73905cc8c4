#pragma once

// User-visible texts by translation key, from a JSON document whose top
// level members are the keys ("nyx3.note") with string values; and style
// sheets with the program folder filled in. GUI thread only.

#include <QByteArray>
#include <QHash>
#include <QString>

// The translations file, relative to the client's folders; initially
// "custom/stringVars.json". An empty replacement is ignored.
QString getStringVarsFile();
void setStringVarsFile(const QString& relativePath);

// The text of |key| in the current translations file (the data root's copy
// first, then the program folder's), or empty text.
QString getStringVar(const QString& key);

// The text of |key| in the JSON file at |path|, or empty text. One document
// is cached with its path; a file that cannot be opened is tried again at
// the next lookup after anything was made, moved in, written or changed in
// its folder (a watch on the folder tells, so a missing file costs no look
// at the disk; an unwatchable folder is looked at each time), a malformed
// one only once its size or time changed.
QString readJsonFileValue(const QString& path, const QString& key);

// Adds or replaces the string member |key| of the top-level object of the
// JSON file at |path|. A file that is missing, unreadable or not a JSON
// object is left as it is (false).
bool setJsonFileValue(const QString& path, const QString& key, const QString& value);

// Reads a translations document: its string members by key. False when the
// bytes are not JSON or not an object.
bool parseStringVars(const QByteArray& bytes, QHash<QString, QString>* texts);

// The style sheet at |relativePath| (the data root's copy first, then the
// program folder's) as UTF-8 text with every "ABSOLUTE_PATH" replaced by
// the program folder; empty text when there is none.
QString loadStyleSheet(const QString& relativePath);
