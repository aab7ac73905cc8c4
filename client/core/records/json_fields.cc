/*
 * Checks a JSON value's kind before converting it, so callers can pass on whatever a key lookup
 * returned.
 */
#include "core/records/json_fields.h"

#include <cmath>
#include <limits>

namespace address_book_json {

int32_t toInt(const QJsonValue& value) {
  if (!value.isDouble())
    return 0;
  const double d = value.toDouble();
  // Range first: casting a double outside int's range is undefined.
  if (!std::isfinite(d) || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max() || d != std::trunc(d))
    return 0;
  // Exact by now: 7.0 gives 7, while 7.5 and 2147483648 were turned away above.
  return static_cast<int32_t>(d);
}

QString toText(const QJsonValue& value) {
  return value.isString() ? value.toString() : QString();
}

int32_t digitsToInt(const QJsonValue& value) {
  if (!value.isString())
    return 0;
  bool ok = false;
  const int n = value.toString().toInt(&ok, 10);
  // "12" gives 12; "12a" clears ok.
  return ok ? n : 0;
}

}  // namespace address_book_json
