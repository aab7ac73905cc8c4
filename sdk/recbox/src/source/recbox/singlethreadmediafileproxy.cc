/*
 * Puts a writer behind a message queue so that its control operations and frames run one at a time
 * on a single thread. The frame overloads end in PostFrame, which checks and queues a copy;
 * OnMessage later unpacks it on the thread and calls the matching overload of the writer. Control
 * operations go through RunControl, which queues a message and blocks until that message is
 * deleted. File name, listener, durations and codec calls skip the queue and reach the writer on
 * the caller's thread, so they do not wait for queued frames.
 */
#include "recbox/singlethreadmediafileproxy.h"

#include "comm/formatters.h"
#include "comm/rtlogmessage.h"
#include "recbox/mediadata.h"
#include "webrtc/base/event.h"
#include "webrtc/base/messagequeue.h"

namespace {

// Returned when the media kind does not fit the file or there is no writer.
const int32_t kWrongStatus = 1015;

// Numbers the proxies' threads across the process, from 1.
std::atomic<uint32_t> g_proxyCount(0);

// A control operation waiting in the queue. Whoever deletes the payload
// (the proxy's thread after running it, or the destructor clearing the
// queue) releases the caller, which keeps its own reference to the result.
struct ControlState {
  // Starts as the refusal code, so a caller whose operation is dropped from the queue before it
  // runs gets 1015 back.
  std::atomic<int32_t> result{kWrongStatus};
  // Resets itself and starts unset; each operation has its own event and one waiter.
  rtc::Event done{false, false};
};
struct ControlResult : public rtc::MessageData {
  ControlResult() : state(std::make_shared<ControlState>()) {}
  // Signalling here covers both ends of a message, run or dropped. Whoever runs the operation must
  // store the result before deleting the message, since the caller may read it from this moment
  // on.
  ~ControlResult() override { state->done.Set(); }
  // Shared, because the caller still waits on the event and reads the result while the message
  // itself is being deleted.
  std::shared_ptr<ControlState> state;
};

// A queued frame; owns it, so that frames dropped from the queue are freed.
struct FrameMessage : public rtc::MessageData {
  explicit FrameMessage(MediaData* frame) : frame(frame) {}
  std::unique_ptr<MediaData> frame;
};

}  // namespace

SigleThreadMediaFileProxy::SigleThreadMediaFileProxy(MediaFile* writer,
                                                     int32_t mediaType)
    : thread(std::make_shared<rtc::Thread>()),
      writer(writer),
      mediaType(mediaType) {
  // The number is taken in one atomic step and kept in a local, so two proxies built at the same
  // time cannot read the same value for their names.
  uint32_t number = ++g_proxyCount;
  // The name has to be set before Start, as rtc::Thread takes it over when the thread begins to
  // run.
  thread->SetName("thread--IMediaFile--" + vexo::count2String(number),
                  nullptr);
  thread->Start();
  RBLOG_T(LS_INFO) << "MediaFileProxy real:" << static_cast<void*>(writer)
                   << " thread:" << static_cast<void*>(thread.get());
}

// The order matters here: the queue is emptied first, then the thread is ended, and the writer
// goes last. Deleting the writer any earlier could pull it from under a message that is still
// running.
SigleThreadMediaFileProxy::~SigleThreadMediaFileProxy() {
  RBLOG_T(LS_INFO) << "MediaFileProxy real:" << static_cast<void*>(writer);
  // Deletes the waiting messages, which frees their frames and wakes callers blocked in
  // RunControl. A message already being handled is not affected.
  thread->Clear(this);
  thread->ClearInvoke(this);
  // Waits for the thread to finish, including the message it may be handling, so a writer that is
  // slow with one frame holds up the destructor for as long.
  thread->Stop();
  thread.reset();
  delete writer;
  writer = nullptr;
}

std::string SigleThreadMediaFileProxy::threadName() const {
  return thread->name();
}

size_t SigleThreadMediaFileProxy::queuedForTesting() const {
  return thread ? thread->size() : 0;
}

// Runs on the proxy's thread, either from OnMessage or straight from RunControl when the caller is
// already there.
int32_t SigleThreadMediaFileProxy::CallWriter(Control control) {
  if (!writer)
    return kWrongStatus;
  switch (control) {
    case kStart:
      return writer->Start();
    case kStop:
      return writer->Stop();
    case kPause:
      return writer->Pause();
    case kResume:
      return writer->Resume();
  }
  return kWrongStatus;
}

int32_t SigleThreadMediaFileProxy::RunControl(Control control) {
  // A writer callback may call back into the proxy. Posting and waiting from this thread would
  // hang for good, as the thread would wait for a message that only it can run. The direct call
  // therefore also runs ahead of whatever is still queued.
  if (thread->IsCurrent())
    return CallWriter(control);
  // Queued behind the frames posted before it, so that a Stop never
  // overtakes the last frames of a recording.
  ControlResult* message = new ControlResult();
  // The reference must be taken before Post. Once posted, the message may be run and deleted by
  // the other thread before Post even returns.
  std::shared_ptr<ControlState> state = message->state;
  thread->Post(this, control, message);
  // There is no time limit: the wait ends when the message is deleted, so it lasts as long as the
  // frames queued ahead take to write.
  state->done.Wait(rtc::Event::kForever);
  return state->result.load();
}

int32_t SigleThreadMediaFileProxy::Start() {
  return RunControl(kStart);
}

int32_t SigleThreadMediaFileProxy::Stop() {
  return RunControl(kStop);
}

int32_t SigleThreadMediaFileProxy::Pause() {
  return RunControl(kPause);
}

int32_t SigleThreadMediaFileProxy::Resume() {
  return RunControl(kResume);
}

// A file for both kinds matches neither test and takes everything.
bool SigleThreadMediaFileProxy::Refuses(bool audio) {
  if (audio && mediaType == kMediaTypeVideo) {
    RBLOG_T_F(LS_VERBOSE) << "invalid. video file recv audio data.";
    return true;
  }
  if (!audio && mediaType == kMediaTypeAudio) {
    RBLOG_T_F(LS_VERBOSE) << "invalid. audio file recv video data.";
    return true;
  }
  return false;
}

// Common end of all frame overloads. A result of 0 means that the frame was queued, not that it
// was written; what the writer answers later is not passed back.
int32_t SigleThreadMediaFileProxy::PostFrame(uint32_t kind,
                                             const uint8_t* data,
                                             uint32_t length,
                                             bool audio,
                                             uint32_t stamp,
                                             int32_t sampleRate,
                                             int32_t channels,
                                             int32_t width,
                                             int32_t height,
                                             uint8_t keyFrame) {
  // The kind is tested before the data, so null audio sent to a video file yields 1015 and not -1.
  if (Refuses(audio))
    return kWrongStatus;
  if (!data || length == 0) {
    if (audio)
      RBLOG_T_F(LS_ERROR) << "Receive a invalid audio data.";
    else
      RBLOG_T_F(LS_ERROR) << "Receive a invalid video data.";
    return -1;
  }
  // The frame is copied before returning, which lets the caller reuse its buffer at once.
  MediaData* frame = new MediaData(data, length);
  frame->stamp = stamp;
  frame->sampleRate = sampleRate;
  frame->channels = channels;
  frame->width = width;
  frame->height = height;
  frame->keyFrame = keyFrame;
  // The kind becomes the message id, by which OnMessage picks the writer's overload. The message
  // takes over the frame.
  thread->Post(this, kind, new FrameMessage(frame));
  return 0;
}

int32_t SigleThreadMediaFileProxy::IncomingAudioData(const uint8_t* data,
                                                     uint32_t length,
                                                     uint32_t stamp,
                                                     int32_t sampleRate,
                                                     int32_t channels) {
  // The zeros fill the picture fields, which OnMessage does not read for this kind.
  return PostFrame(kAudio5, data, length, true, stamp, sampleRate, channels, 0,
                   0, 0);
}

int32_t SigleThreadMediaFileProxy::IncomingAudioData(const uint8_t* data,
                                                     uint32_t length,
                                                     int32_t sampleRate,
                                                     int32_t channels) {
  // Without a stamp from the caller the frame is queued with stamp 0.
  return IncomingAudioData(data, length, 0u, sampleRate, channels);
}

int32_t SigleThreadMediaFileProxy::IncomingAudioData(const uint8_t* data,
                                                     uint32_t length,
                                                     uint32_t stamp) {
  // Uses a kind of its own, so that the writer gets its three-argument overload rather than a
  // sample rate and channel count of zero.
  return PostFrame(kAudio3, data, length, true, stamp, 0, 0, 0, 0, 0);
}

int32_t SigleThreadMediaFileProxy::IncomingAudioData(const uint8_t* data,
                                                     uint32_t length) {
  return IncomingAudioData(data, length, 0u);
}

// The two unnamed arguments are dropped; the writer is called through its six-argument overload.
int32_t SigleThreadMediaFileProxy::IncomingVideoData(const uint8_t* data,
                                                     uint32_t length,
                                                     uint32_t stamp,
                                                     int32_t width,
                                                     int32_t height,
                                                     int32_t,
                                                     uint8_t keyFrame,
                                                     int32_t) {
  return IncomingVideoData(data, length, stamp, width, height, keyFrame);
}

int32_t SigleThreadMediaFileProxy::IncomingVideoData(const uint8_t* data,
                                                     uint32_t length,
                                                     uint32_t stamp,
                                                     int32_t width,
                                                     int32_t height,
                                                     uint8_t keyFrame) {
  return PostFrame(kVideo6, data, length, false, stamp, 0, 0, width, height,
                   keyFrame);
}

int32_t SigleThreadMediaFileProxy::IncomingVideoData(const uint8_t* data,
                                                     uint32_t length,
                                                     int32_t width,
                                                     int32_t height,
                                                     uint8_t keyFrame) {
  return IncomingVideoData(data, length, 0u, width, height, keyFrame);
}

int32_t SigleThreadMediaFileProxy::IncomingVideoData(const uint8_t* data,
                                                     uint32_t length,
                                                     uint32_t stamp) {
  return PostFrame(kVideo3, data, length, false, stamp, 0, 0, 0, 0, 0);
}

int32_t SigleThreadMediaFileProxy::IncomingVideoData(const uint8_t* data,
                                                     uint32_t length) {
  return IncomingVideoData(data, length, 0u);
}

int32_t SigleThreadMediaFileProxy::GetFileName(char* buffer,
                                               uint32_t bufferLength) {
  // Answers at once from the caller's thread, so the name may be read while the writer is busy
  // with a frame.
  return writer ? writer->GetFileName(buffer, bufferLength) : kWrongStatus;
}

int32_t SigleThreadMediaFileProxy::SetListener(MediaFileListener* listener) {
  return writer ? writer->SetListener(listener) : kWrongStatus;
}

int32_t SigleThreadMediaFileProxy::GetDurations(int32_t* audioMs,
                                                int32_t* videoMs) {
  return writer ? writer->GetDurations(audioMs, videoMs) : kWrongStatus;
}

MediaFile* SigleThreadMediaFileProxy::GetMediaFile() {
  return writer;
}

int32_t SigleThreadMediaFileProxy::SetAudioCodec(
    const vexo::nyx::AudioCodecInst& codec) {
  return writer ? writer->SetAudioCodec(codec) : kWrongStatus;
}

// The message id decides what the payload is cast to. Frame ids are 1 to 4 and control ids 100 to
// 103; a new id must keep the two ranges apart, or a payload would be read as the wrong type.
void SigleThreadMediaFileProxy::OnMessage(rtc::Message* msg) {
  // Relies on the control values being consecutive, with kStart the lowest and kResume the
  // highest.
  if (msg->message_id >= kStart && msg->message_id <= kResume) {
    int32_t result = CallWriter(static_cast<Control>(msg->message_id));
    ControlResult* message = static_cast<ControlResult*>(msg->pdata);
    if (message)
      message->state->result = result;
    // Comes after the result is stored, because this deletion is what wakes the caller.
    delete msg->pdata;
    msg->pdata = nullptr;
    return;
  }
  // The checks for a missing payload or writer skip only the write; the payload is still deleted
  // below.
  auto* message = static_cast<FrameMessage*>(msg->pdata);
  MediaData* frame = message ? message->frame.get() : nullptr;
  if (frame && writer) {
    switch (msg->message_id) {
      case kAudio3:
        writer->IncomingAudioData(frame->data, frame->length, frame->stamp);
        break;
      case kVideo3:
        writer->IncomingVideoData(frame->data, frame->length, frame->stamp);
        break;
      case kAudio5:
        writer->IncomingAudioData(frame->data, frame->length, frame->stamp,
                                  frame->sampleRate, frame->channels);
        break;
      case kVideo6:
        writer->IncomingVideoData(frame->data, frame->length, frame->stamp,
                                  frame->width, frame->height,
                                  frame->keyFrame);
        break;
      default:
        break;
    }
  }
  // Frees the frame together with its message, so the pointers handed to the writer are good only
  // during its call.
  delete msg->pdata;
  msg->pdata = nullptr;
}
