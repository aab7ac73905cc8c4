/*
 * Plays recorded frames through a read thread that works one frame ahead. Init opens the file and
 * takes the format from its first header, Start rewinds and launches the thread, and the thread
 * calls ReadFrame repeatedly: a call delivers the frame loaded by the call before, loads the next
 * and says how long to wait. One frame and one buffer are reused throughout, so Init and Start
 * refuse to work while the thread runs, and Stop joins it before clearing the capture format.
 */
#include "talk/media/devices/filevideocapturer.h"

#include <string.h>

#include <algorithm>

#include "talk/media/base/videoframe.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace cricket {

namespace {

uint32_t GetBE32(const uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24 would
  // overflow. Bytes 00 00 00 28 give 40.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

int64_t GetBE64(const uint8_t* p) {
  return static_cast<int64_t>(static_cast<uint64_t>(GetBE32(p)) << 32 |
                              GetBE32(p + 4));
}

int64_t NowMs() {
  return rtc::Time();
}

}  // namespace

const char FileVideoCapturer::kVideoFileDevicePrefix[] = "video-file:";

// Reads and delivers frames until the file ends or the capturer stops it.
class FileVideoCapturer::FileReadThread : public rtc::Thread,
                                          public rtc::MessageHandler {
 public:
  explicit FileReadThread(FileVideoCapturer* capturer)
      : capturer_(capturer), finished_(false) {}
  // Joins while this object is still whole; a thread that outlived it would run on destroyed
  // members.
  ~FileReadThread() override { Stop(); }

  // The first read only loads a frame and delivers nothing. The message posted here waits in the
  // queue until the loop starts, and OnMessage then keeps the chain going. If the first read
  // fails, the loop is never entered.
  void Run() override {
    int wait_ms = 0;
    if (capturer_->ReadFrame(true, &wait_ms)) {
      PostDelayed(wait_ms, this);
      Thread::Run();
    }
    rtc::CritScope cs(&crit_);
    finished_ = true;
  }

  // Posts again only after the next frame is loaded, so at most one message is pending and a
  // single frame buffer is enough.
  void OnMessage(rtc::Message* /*msg*/) override {
    int wait_ms = 0;
    if (capturer_->ReadFrame(false, &wait_ms))
      PostDelayed(wait_ms, this);
    else
      Quit();
  }

  bool Finished() const {
    rtc::CritScope cs(&crit_);
    return finished_;
  }

 private:
  FileVideoCapturer* capturer_;
  mutable rtc::CriticalSection crit_;
  bool finished_;
};

FileVideoCapturer::FileVideoCapturer()
    : repeat_(0),
      start_time_ns_(0),
      last_frame_timestamp_ns_(0),
      ignore_framerate_(false) {}

FileVideoCapturer::~FileVideoCapturer() {
  Stop();
}

Device FileVideoCapturer::CreateFileVideoCapturerDevice(
    const std::string& filename) {
  return Device(filename, kVideoFileDevicePrefix + filename);
}

bool FileVideoCapturer::Init(const Device& device) {
  if (device.id.compare(0, strlen(kVideoFileDevicePrefix),
                        kVideoFileDevicePrefix) != 0)
    return false;
  if (IsRunning()) {
    LOG(LS_ERROR) << "The file video capturer is already running";
    return false;
  }
  int err = 0;
  if (!video_file_.Open(device.name, "rb", &err)) {
    LOG(LS_ERROR) << "Unable to open the file " << device.name
                  << " err=" << err;
    return false;
  }
  if (ReadFrameHeader(&captured_frame_) != rtc::SR_SUCCESS) {
    LOG(LS_ERROR) << "Failed to read the first frame header";
    video_file_.Close();
    return false;
  }
  // The header was read just for its format; playback reads it again together with its data.
  if (!video_file_.SetPosition(0)) {
    LOG(LS_ERROR) << "Failed to seek back to beginning of the file";
    video_file_.Close();
    return false;
  }
  SetId(device.id);
  // The smallest interval: the file's own times pace it unless a start
  // asks for a rate.
  SetSupportedFormats({VideoFormat(captured_frame_.width,
                                   captured_frame_.height, 100000,
                                   captured_frame_.fourcc)});
  // Frames of a file are played as recorded: never scaled or dropped.
  set_enable_video_adapter(false);
  return true;
}

CaptureState FileVideoCapturer::Start(const VideoFormat& capture_format) {
  if (IsRunning()) {
    LOG(LS_ERROR) << "The file video capturer is already running";
    return CS_FAILED;
  }
  if (video_file_.GetState() == rtc::SS_CLOSED) {
    LOG(LS_ERROR) << "File not opened yet";
    return CS_NO_DEVICE;
  }
  if (!video_file_.SetPosition(0)) {
    LOG(LS_ERROR) << "Failed to seek back to beginning of the file";
    return CS_FAILED;
  }
  SetCaptureFormat(&capture_format);
  // A thread that ended by itself is still held here; replacing it joins and frees it.
  file_read_thread_.reset(new FileReadThread(this));
  // Set before the thread starts, since ReadFrame subtracts it to get elapsed_time.
  start_time_ns_ = NowMs() * 1000000;
  if (file_read_thread_->Start()) {
    LOG(LS_INFO) << "File video capturer '" << GetId() << "' started";
    return CS_RUNNING;
  }
  LOG(LS_ERROR) << "File video capturer '" << GetId() << "' failed to start";
  return CS_FAILED;
}

void FileVideoCapturer::Stop() {
  if (file_read_thread_) {
    file_read_thread_->Stop();
    file_read_thread_.reset();
    LOG(LS_INFO) << "File video capturer '" << GetId() << "' stopped";
  }
  SetCaptureFormat(nullptr);
}

bool FileVideoCapturer::IsRunning() {
  // Turns false by itself once playback ends, although the thread object is still held.
  return file_read_thread_ && !file_read_thread_->Finished();
}

bool FileVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs || GetSupportedFormats()->empty())
    return false;
  fourccs->push_back(GetSupportedFormats()->at(0).fourcc);
  return true;
}

rtc::StreamResult FileVideoCapturer::ReadFrameHeader(CapturedFrame* frame) {
  uint8_t header[CapturedFrame::kFrameHeaderSize];
  size_t bytes_read = 0;
  int error = 0;
  const rtc::StreamResult sr =
      video_file_.ReadAll(header, sizeof(header), &bytes_read, &error);
  LOG(LS_VERBOSE) << "Read frame header: stream_result = " << sr
                  << ", bytes read = " << bytes_read << ", error = " << error;
  if (sr != rtc::SR_SUCCESS)
    return sr;
  if (bytes_read != sizeof(header))
    return rtc::SR_EOS;
  // Dimensions are signed: 0x80000000 becomes -2^31, which the range check in ReadFrame refuses.
  frame->width = static_cast<int32_t>(GetBE32(header));
  frame->height = static_cast<int32_t>(GetBE32(header + 4));
  frame->fourcc = GetBE32(header + 8);
  frame->pixel_width = GetBE32(header + 12);
  frame->pixel_height = GetBE32(header + 16);
  frame->elapsed_time = GetBE64(header + 20);
  frame->time_stamp = GetBE64(header + 28);
  frame->data_size = GetBE32(header + 36);
  return rtc::SR_SUCCESS;
}

bool FileVideoCapturer::ReadFrame(bool first_frame, int* wait_time_ms) {
  // Taken before the delivery, so the time spent in handlers and in reading counts towards the
  // wait.
  const int64_t start_read_time_ms = NowMs();
  if (!first_frame) {
    // Overwrites the file's time, which last_frame_timestamp_ns_ has already kept for pacing.
    captured_frame_.time_stamp = start_read_time_ms * 1000000;
    captured_frame_.elapsed_time = captured_frame_.time_stamp - start_time_ns_;
    SignalFrameCaptured(this, &captured_frame_);
  }
  if (video_file_.GetState() == rtc::SS_CLOSED) {
    LOG(LS_ERROR) << "File not opened yet";
    return false;
  }
  rtc::StreamResult result = ReadFrameHeader(&captured_frame_);
  if (result == rtc::SR_EOS) {
    if (repeat_ == kForever || repeat_ > 0) {
      if (repeat_ > 0)
        --repeat_;
      // Rewinds at most once per call: a file with no header even at its start ends playback
      // instead of looping.
      result = video_file_.SetPosition(0) ? ReadFrameHeader(&captured_frame_)
                                          : rtc::SR_ERROR;
    } else {
      return false;
    }
  }
  if (result != rtc::SR_SUCCESS) {
    LOG(LS_ERROR) << "Failed to read the frame header";
    return false;
  }
  // The record is checked before the buffer grows: its size must be what
  // its layout and dimensions imply, and bounded.
  // Dimensions far beyond any frame are refused before the size check
  // works with them (a height of -2^31 has no magnitude).
  static const int32_t kMaxDimension = 1 << 16;
  static const uint8_t kProbe[4] = {0, 0, 0, 0};
  if (captured_frame_.data_size > kMaxFrameDataSize ||
      captured_frame_.width < -kMaxDimension ||
      captured_frame_.width > kMaxDimension ||
      captured_frame_.height < -kMaxDimension ||
      captured_frame_.height > kMaxDimension ||
      !VideoFrame::Validate(captured_frame_.fourcc, captured_frame_.width,
                            captured_frame_.height, kProbe,
                            captured_frame_.data_size)) {
    LOG(LS_ERROR) << "Failed to read the frame header";
    return false;
  }
  // A header may declare far more than the file still holds: the buffer
  // grows only for data that is there to read.
  uint32_t position = 0;
  uint32_t file_size = 0;
  // position > file_size is tested first because the unsigned subtraction would wrap. If either
  // number is unavailable, the read below still catches missing data.
  if (video_file_.GetPosition(&position) && video_file_.GetSize(&file_size) &&
      (position > file_size ||
       captured_frame_.data_size > file_size - position)) {
    LOG(LS_ERROR) << "Failed to read frame data";
    return false;
  }
  // Never shrinks, so smaller frames reuse the space. Growth can move the storage, hence data is
  // set anew for each frame.
  if (frame_buffer_.size() < captured_frame_.data_size)
    frame_buffer_.resize(captured_frame_.data_size);
  captured_frame_.data = frame_buffer_.data();
  size_t read = 0;
  if (video_file_.ReadAll(frame_buffer_.data(), captured_frame_.data_size,
                          &read, nullptr) != rtc::SR_SUCCESS ||
      read != captured_frame_.data_size) {
    LOG(LS_ERROR) << "Failed to read frame data";
    return false;
  }

  *wait_time_ms = 0;
  if (!first_frame && !ignore_framerate_) {
    int64_t interval_ns =
        GetCaptureFormat() ? GetCaptureFormat()->interval : 0;
    // Without a format, or at 100000 ns or less, the file's times decide: stamps of 40 and 100 ms
    // give 60 ms. After a rewind from 100 to 0 the difference is negative and the wait becomes 0.
    if (interval_ns <= 100000)
      interval_ns = captured_frame_.time_stamp - last_frame_timestamp_ns_;
    // With a 40 ms interval and 10 ms spent since the call began, 30 ms remain.
    const int64_t wait = start_read_time_ms + interval_ns / 1000000 - NowMs();
    *wait_time_ms = static_cast<int>(std::max<int64_t>(0, wait));
  }
  last_frame_timestamp_ns_ = captured_frame_.time_stamp;
  return true;
}

}  // namespace cricket
