#pragma once

// Display names as the meeting services count them: in local bytes
// (GB18030), at most 16, so 8 Chinese characters or 16 ASCII ones.

#include <QString>

constexpr int kMaxLocalNameBytes = 16;

// The longest head of |text| within kMaxLocalNameBytes, cut between whole
// characters.
QString fitLocalName(const QString& text);
// Whether |trimmed| is a name the services take: 1 to 16 local bytes.
bool isLocalNameLengthValid(const QString& trimmed);
