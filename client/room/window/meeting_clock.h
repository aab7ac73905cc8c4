#pragma once

// The elapsed time of a meeting as the frame's title bar shows it: the time
// of day that lies the elapsed milliseconds after midnight, "HH:mm:ss".
// Before the start, from 24 hours on, and for a start text that does not
// read as a local "yyyy-MM-dd hh:mm:ss", the clock is empty.

#include <QString>
#include <QtGlobal>

// Milliseconds since the epoch of |startText| in local time, or false when
// it does not read.
bool meetingStartMs(const QString& startText, qint64* startMs);

// The clock's text at |nowMs| (milliseconds since the epoch).
QString meetingClockText(const QString& startText, qint64 nowMs);
