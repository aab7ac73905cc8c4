#pragma once

// A log line of the room that also goes out as a line of its upload log
// (level 2), with the same text after the function's name:
//
//   ROOM_LOG_F(LS_INFO) << "mcu=" << m_roomServerAddr;
//
// inside a member of RoomImp. The text is always built, since the upload
// log takes it whatever the local log's threshold.

#include <functional>
#include <sstream>
#include <string>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

class RoomLogLine {
 public:
  template <typename Room>
  RoomLogLine(Room* room,
              const char* file,
              int line,
              rtcbase::LoggingSeverity sev,
              const char* prettyFunction)
      : file_(file),
        line_(line),
        sev_(sev),
        function_(rtcbase::RtLogMessage::FunctionName(prettyFunction)),
        record_([room](const std::string& text) {
          room->createLogPduMsg(text, 2, 0);
        }) {}
  ~RoomLogLine() {
    const std::string text = stream_.str();
    if (rtcbase::RtLogMessage::Loggable(sev_))
      rtcbase::RtLogMessage(file_, line_, sev_).stream()
          << function_ << ": " << text;
    record_(function_ + ":" + text);
  }
  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  rtcbase::LoggingSeverity sev_;
  std::string function_;
  std::function<void(const std::string&)> record_;
  std::ostringstream stream_;
};

}  // namespace rtcimp

#define ROOM_LOG_F(sev)                                                   \
  ::rtcimp::RoomLogLine(this, __FILE__, __LINE__, ::rtcbase::sev,         \
                        __PRETTY_FUNCTION__)                              \
      .stream()
