#pragma once

#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

// Takes 10 ms audio frames and writes them, converted or encoded, to a file
// or stream. No locks: the owner calls it under its file lock.
class FileRecorder {
 public:
  // A recorder for any format value.
  static FileRecorder* CreateForFormat(uint32_t instance_id, FileFormats format);
  static void DeleteInstance(FileRecorder* recorder);

  virtual int32_t SetFileEvents(FileEvents* events) = 0;
  virtual FileFormats FileFormat() const = 0;
  virtual int32_t StartRecordingAudioFile(OutStream& destination,
                                          const CodecInst& codec,
                                          uint32_t notification_ms,
                                          int32_t packing_format = 2) = 0;
  virtual int32_t StartRecordingAudioFile(const char* file_name_utf8,
                                          const CodecInst& codec,
                                          uint32_t notification_ms,
                                          int32_t packing_format = 2) = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool IsRecording() const = 0;
  virtual int32_t CurrentCodec(CodecInst* codec) const = 0;
  // |playout_time_ms| is not used.
  virtual int32_t RecordAudioToFile(const AudioFrame& frame,
                                    int64_t playout_time_ms = 0) = 0;

  // Kept for video recording; nothing calls them. -1.
  virtual int32_t VideoReserved1() { return -1; }
  virtual int32_t VideoReserved2() { return -1; }

 protected:
  virtual ~FileRecorder() {}
};

}  // namespace webrtc
