#pragma once

#include <stdint.h>

// The process-wide trace of the media modules. A record passes the level
// filter, is formatted into fixed columns (level, time, module and id,
// thread) followed by the text, and goes to the application's callback and
// to the trace file when one is set.
//
//   WEBRTC_TRACE(webrtc::kTraceWarning, webrtc::kTraceVoice, id,
//                "Frame dropped: %d", n);

namespace webrtc {

// Level bits; the filter is a mask of them.
enum TraceLevel {
  kTraceNone = 0x0000,
  kTraceStateInfo = 0x0001,
  kTraceWarning = 0x0002,
  kTraceError = 0x0004,
  kTraceCritical = 0x0008,
  kTraceApiCall = 0x0010,
  kTraceDefault = 0x00FF,
  kTraceModuleCall = 0x0020,
  kTraceMemory = 0x0100,
  kTraceTimer = 0x0200,
  kTraceStream = 0x0400,
  kTraceDebug = 0x0800,
  kTraceInfo = 0x1000,
  kTraceTerseInfo = 0x2000,
  // A record of this level passes any filter.
  kTraceAll = 0xFFFF
};

// The modules a record comes from.
enum TraceModule {
  kTraceUndefined = 0,
  kTraceVoice = 1,
  kTraceVideo = 2,
  kTraceUtility = 3,
  kTraceRtpRtcp = 4,
  kTraceTransport = 5,
  kTraceSrtp = 6,
  kTraceAudioCoding = 7,
  kTraceAudioMixerServer = 8,
  kTraceAudioMixerClient = 9,
  kTraceFile = 10,
  kTraceAudioProcessing = 11,
  kTraceVideoCoding = 16,
  kTraceVideoMixer = 17,
  kTraceAudioDevice = 18,
  kTraceVideoRenderer = 20,
  kTraceVideoCapture = 21,
  kTraceRemoteBitrateEstimator = 23
};

// Receives every record that passes the filter, on the thread that traced
// it, serialised with the other records.
class TraceCallback {
 public:
  // |message| is the whole record, |length| bytes with its terminating zero.
  virtual void Print(TraceLevel level, const char* message, int length) = 0;
  virtual ~TraceCallback() {}
};

class Trace {
 public:
  // The columns in front of a record's text.
  static constexpr int kBoilerplateLength = 71;
  // Longest record, with its terminating zero.
  static constexpr int kTraceMaxMessageSize = 1024;

  // Takes a reference to the process-wide trace, creating it on first use;
  // the last ReturnTrace deletes it.
  static void CreateTrace();
  static void ReturnTrace();

  // The level mask; initially kTraceDefault.
  static void set_level_filter(uint32_t filter);
  static uint32_t level_filter();

  // Closes the current trace file and, with a name, opens that one for
  // writing. With |add_file_counter| the file name carries a counter before
  // its extension ("trace.txt": "trace_1.txt") that moves on to the next
  // file every 100000 records; without, the file starts over at that point.
  // 0, or -1 without a trace or when the file cannot be opened.
  static int32_t SetTraceFile(const char* file_name_utf8,
                              bool add_file_counter = false);

  // Sets the receiver of the records (not owned; null: none). 0, or -1
  // without a trace.
  static int32_t SetTraceCallback(TraceCallback* callback);

  // Adds a record with printf-style text; nothing happens without a trace or
  // when |level| does not pass the filter. |id| is shown as two 16-bit
  // numbers (engine, channel), or as -1.
  static void Add(TraceLevel level,
                  TraceModule module,
                  int32_t id,
                  const char* msg,
                  ...) __attribute__((format(printf, 4, 5)));

 private:
  Trace() = delete;
};

}  // namespace webrtc

#define WEBRTC_TRACE(level, module, id, ...) \
  ::webrtc::Trace::Add(level, module, id, __VA_ARGS__)
