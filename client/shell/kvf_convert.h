#pragma once

// The conversion of local recordings: the kvf files of a recording folder
// that its trans.txt does not list yet are handed to the converter program
// KvfRecorder beside the client, started detached; it writes the MP4 files
// into the same folder and appends each converted name to trans.txt.

#include <QString>
#include <QStringList>

// The full paths of |folder|'s entries whose suffix is exactly "kvf" and
// whose name is no whole line of the folder's trans.txt, in no order.
// Empty when |folder| is not a folder.
QStringList listKvfFiles(const QString& folder);

// Starts the converter for |folder|'s unconverted recordings, with the
// time-stamp choice of the settings store. Nothing when there are none.
void convertKvfToMp4(const QString& folder);

// The same with the converter |program| and the time-stamp choice given.
// A recording whose path holds "&" (the converter's list separator) is left
// out with a log line. True when a converter was started.
bool startKvfConverter(const QString& folder, const QString& program, bool addTimeStamp);
