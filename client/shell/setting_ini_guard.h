#pragma once

// The settings class turns a value written "@Variant(...)" into whatever
// Qt's data stream makes of the bytes inside, and a damaged or hostile
// setting.ini can make it ask for any amount of memory there (a list that
// claims four billion entries). The store never writes such values: before
// the settings class reads the file, lines that hold one are taken out of
// it, each with a log line, and the keys read as missing.

#include <QString>

// Rewrites |path| without its serialised values; the number of lines
// taken out (0 leaves the file untouched), or -1 when the file holds such
// a value and could not be rewritten: then it must not be read at all.
int refuseSerialisedValues(const QString& path);
