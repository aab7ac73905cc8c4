#pragma once

// How the address-book readers take values out of the service's JSON: by
// the value's kind only, so that no input throws, overflows or crashes. A
// value of another kind reads as 0 or an empty text.

#include <cstdint>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace address_book_json {

// A JSON number that is a whole number within 32 bits; anything else 0.
int32_t toInt(const QJsonValue& value);
// A JSON string; anything else empty.
QString toText(const QJsonValue& value);
// A JSON string of decimal digits as a number; a number value, another
// kind or a text that is not a 32-bit decimal number gives 0.
int32_t digitsToInt(const QJsonValue& value);

// Field tables of the readers: a key and the member it fills. A key that
// is absent reads like a value of another kind.
template <typename Record>
struct IntKey {
  const char* key;
  int32_t Record::*field;
};
template <typename Record>
struct TextKey {
  const char* key;
  QString Record::*field;
};

template <typename Record, size_t N>
void readInts(const QJsonObject& json,
              Record* record,
              const IntKey<Record> (&keys)[N]) {
  for (const auto& k : keys)
    record->*k.field = toInt(json.value(QLatin1String(k.key)));
}

template <typename Record, size_t N>
void readTexts(const QJsonObject& json,
               Record* record,
               const TextKey<Record> (&keys)[N]) {
  for (const auto& k : keys)
    record->*k.field = toText(json.value(QLatin1String(k.key)));
}

}  // namespace address_book_json
