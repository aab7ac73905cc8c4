#pragma once

// Lengths in GB18030 bytes, as the services count names, whatever the
// locale: ASCII takes 1 byte, the common Chinese characters 2, the rest of
// Unicode 4 (16 bytes hold 8 Chinese characters).

#include <QString>

int gbByteCount(const QString& text);
// The longest head of |text| that fits in |maxBytes|, cut between whole
// characters (a surrogate pair is never halved).
QString gbTruncate(const QString& text, int maxBytes);
