#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

// The process-wide trace object behind Trace.
class TraceImpl {
 public:
  // Rows of a trace file before it moves on to the next file or starts
  // over.
  static constexpr uint32_t kWrapRowCount = 100000;

  TraceImpl();
  ~TraceImpl();

  // The process-wide object with a reference taken for the caller, or null
  // when there is none and |create| is false.
  static TraceImpl* Acquire(bool create);
  // Drops a reference of Acquire; the last one deletes the object.
  static void Release();

  int32_t SetTraceFileImpl(const char* file_name_utf8, bool add_file_counter);
  int32_t SetTraceCallbackImpl(TraceCallback* callback);

  // Builds the record for the formatted text |msg| and delivers it.
  void AddImpl(TraceLevel level,
               TraceModule module,
               int32_t id,
               const char* msg);

  // |file_name_utf8| with "_<counter>" before the extension of its last
  // path element (or at its end). False when the result does not fit
  // |size| bytes.
  static bool CreateFileName(const char* file_name_utf8,
                             uint32_t counter,
                             char* out,
                             size_t size);

 private:
  // Each writes its column at |out| (|size| bytes free) and returns its
  // length.
  static int AddLevel(char* out, size_t size, TraceLevel level);
  int AddTime(char* out, size_t size, TraceLevel level);
  static int AddModuleAndId(char* out,
                            size_t size,
                            TraceModule module,
                            int32_t id);
  static int AddThreadId(char* out, size_t size);

  // Writes |length| bytes of |record| (its line end included) to the trace
  // file, rotating it first when full. The caller holds |crit_|.
  void WriteToFileLocked(const char* record, size_t length);
  void WriteHeaderLocked();

  rtc::CriticalSection crit_;
  // Not owned; may be null.
  TraceCallback* callback_;
  // Rows in the current file, its header included.
  uint32_t row_count_text_;
  // 0: no counter in the file name.
  uint32_t file_count_text_;
  // The name the counter is inserted into.
  std::string trace_file_base_name_;
  const std::unique_ptr<FileWrapper> trace_file_;
  // The tick of the previous record, for API calls and for all others.
  // Records are formatted outside the lock, hence atomic.
  std::atomic<uint32_t> prev_api_tick_count_;
  std::atomic<uint32_t> prev_tick_count_;

  RTC_DISALLOW_COPY_AND_ASSIGN(TraceImpl);
};

}  // namespace webrtc
