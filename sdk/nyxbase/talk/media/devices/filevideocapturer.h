#pragma once

// Plays a file of captured frames as a camera: records of a 40-byte
// big-endian header and the frame's bytes, paced by the capture format's
// interval or by the file's own time stamps, repeated as asked.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/device.h"
#include "talk/media/base/videocapturer.h"
#include "webrtc/base/stream.h"

namespace cricket {

class FileVideoCapturer : public VideoCapturer {
 public:
  static const int kForever = -1;
  // Device ids of capture files begin with this.
  static const char kVideoFileDevicePrefix[];
  // Largest frame record accepted: a bad record never allocates more.
  static const uint32_t kMaxFrameDataSize = 64u * 1024 * 1024;

  FileVideoCapturer();
  ~FileVideoCapturer() override;

  // Name: the file name; id: "video-file:" and the file name.
  static Device CreateFileVideoCapturerDevice(const std::string& filename);

  // -1 plays for ever, n > 0 n more times after the first, 0 once.
  void set_repeat(int32_t repeat) { repeat_ = repeat; }
  int32_t repeat() const { return repeat_; }
  // Frames back to back, whatever the file's times or the format say.
  void set_ignore_framerate(bool ignore) { ignore_framerate_ = ignore; }

  bool Init(const Device& device);
  bool Init(const std::string& filename) {
    return Init(CreateFileVideoCapturerDevice(filename));
  }

  CaptureState Start(const VideoFormat& capture_format) override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override { return false; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

 protected:
  // Reads the next header into |frame|: SR_EOS for a short or missing
  // header, the stream's result on an error.
  rtc::StreamResult ReadFrameHeader(CapturedFrame* frame);
  // Delivers the frame read last time (unless |first_frame|), then reads
  // the next one and the wait before delivering it. False ends playback.
  bool ReadFrame(bool first_frame, int* wait_time_ms);
  size_t frame_buffer_size() const { return frame_buffer_.size(); }

 private:
  class FileReadThread;

  rtc::FileStream video_file_;
  CapturedFrame captured_frame_;
  std::vector<uint8_t> frame_buffer_;
  std::unique_ptr<FileReadThread> file_read_thread_;
  int32_t repeat_;
  int64_t start_time_ns_;
  int64_t last_frame_timestamp_ns_;
  bool ignore_framerate_;
};

}  // namespace cricket
