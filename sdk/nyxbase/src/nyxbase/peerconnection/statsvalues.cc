/*
 * Turns the loosely typed values of a report into plain numbers, flags and text. The numeric
 * readers share Number() for the conversion and then cut negatives to 0.
 */
#include "src/nyxbase/peerconnection/statsvalues.h"

namespace rtcimp {
namespace stats {
namespace {

using Value = webrtc::StatsReport::Value;

// The value as a number, whatever type it was stored as.
int64_t Number(const Value& v) {
  switch (v.type()) {
    case Value::kInt:
    case Value::kInt64:
      return v.int64_val();
    case Value::kFloat:
      // The cast drops the fraction, so 0.75 reads as 0.
      return static_cast<int64_t>(v.float_val());
    case Value::kBool:
      return v.bool_val() ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

bool ReadBool(const webrtc::StatsReport& report,
              webrtc::StatsReport::StatsValueName name) {
  const Value* v = report.FindValue(name);
  // A number is never taken as a flag: an integer 1 reads as false here.
  return v && v->type() == Value::kBool && v->bool_val();
}

int32_t ReadInt(const webrtc::StatsReport& report,
                webrtc::StatsReport::StatsValueName name) {
  const int64_t n = ReadInt64(report, name);
  // Only the upper end needs a limit, as ReadInt64 returns nothing below 0: 3000000000 becomes
  // 2147483647.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int64_t ReadInt64(const webrtc::StatsReport& report,
                  webrtc::StatsReport::StatsValueName name) {
  const Value* v = report.FindValue(name);
  if (!v)
    return 0;
  const int64_t n = Number(*v);
  return n < 0 ? 0 : n;
}

float ReadFloat(const webrtc::StatsReport& report,
                webrtc::StatsReport::StatsValueName name) {
  const Value* v = report.FindValue(name);
  if (!v)
    return 0;
  // A float is taken directly, since Number() would lose its fraction.
  const float f = v->type() == Value::kFloat ? v->float_val()
                                              : static_cast<float>(Number(*v));
  return f < 0 ? 0 : f;
}

std::string ReadString(const webrtc::StatsReport& report,
                       webrtc::StatsReport::StatsValueName name) {
  const Value* v = report.FindValue(name);
  return v ? v->ToString() : std::string();
}

}  // namespace stats
}  // namespace rtcimp
