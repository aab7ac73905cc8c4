/*
 * Lets the RTSP path run with no SDK, network or stream. The code under test gets its capturers
 * from FakeRtspCapturers and hands them to FakeRtspClient; the test then plays the stream by
 * calling the report methods and deliverFrame, and checks the counters and the journal. In the
 * client, listenerMutex_ guards the listener, renders and capturers and is held while they are
 * called, and the mutex in Record guards the journal and the start state. Where both are needed,
 * listenerMutex_ is taken first. The player thread must end before listenerMutex_ is taken for
 * cleanup.
 */
#pragma once

// Doubles of the RTSP side of the video page: an RTSP client that records
// its calls ("setListener(page)", "start(rtsp://...)", "stop",
// "setVideoCapturer", "setAudioCapturer(none)" ...) into a journal that
// outlives it, answers start as scripted and reports start results and
// frames from any thread; and application-fed capturers that record what
// they are fed. A listener or capturer call never follows the client's or
// capturer's destruction, as with the SDK's.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_rtsp_client.h"
#include "nyx/nyx_video_render.h"
#include "room/video/media_capture_from_rtsp.h"

// Counts and remembers what it is fed instead of publishing it. Methods take mutex_, because
// frames and the start notice may come from different threads.
class FakeVideoCapturerDouble : public vexo::nyx::FakeVideoCapturer {
 public:
  FakeVideoCapturerDouble(Listener* listener, vexo::nyx::FourCC fourcc)
      : listener_(listener), fourcc_(fourcc) {}
  ~FakeVideoCapturerDouble() override = default;

  // As the SDK posts it when the published capturer starts.
  bool notifyStart() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the listener is asked, and kept even if onStart returns false or the listener may
    // no longer be called.
    running_ = true;
    // The listener runs with mutex_ held, so markDestroyed waits for a running onStart and none
    // can begin after it. For the same reason onStart must not call back into this capturer: the
    // mutex is not recursive.
    return listener_ && !destroyed_ ? listener_->onStart() : false;
  }
  // Cuts off the listener only. The object lives on in its factory, so the test can still read its
  // counters.
  void markDestroyed() {
    std::lock_guard<std::mutex> lock(mutex_);
    destroyed_ = true;
  }

  bool isRunning() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }
  // Unnamed parameters are ignored. The checksum adds up over raw and encoded frames alike and is
  // never reset: four bytes of 16 raise it by 64.
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC fourcc,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t,
                         bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rawFrames++;
    lastFourcc = fourcc;
    lastWidth = width;
    lastHeight = height;
    lastSize = size;
    // Touch every byte handed over, so a short buffer shows.
    for (uint32_t i = 0; i < size; ++i)
      checksum += data[i];
    return 0;
  }
  int inputEncodedFrame(uint64_t,
                        int32_t,
                        int32_t,
                        const uint8_t* data,
                        uint32_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    encodedFrames++;
    lastSize = size;
    // An encoded frame arrives without a format, so the capturer's current one is noted. lastWidth
    // and lastHeight keep the values of the last raw frame.
    lastFourcc = fourcc_;
    for (uint32_t i = 0; i < size; ++i)
      checksum += data[i];
    return 0;
  }
  vexo::nyx::FourCC getFourFormat() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return fourcc_;
  }
  int setFourFormat(vexo::nyx::FourCC fourcc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the check, so refused changes are included.
    formatChanges++;
    // A change is allowed within the raw formats or within the encoded ones. Crossing between the
    // two returns 1009 and leaves fourcc_ as it was, so the caller has to make a new capturer for
    // that.
    if (vexo::nyx::IsEncodedFourCC(fourcc) !=
        vexo::nyx::IsEncodedFourCC(fourcc_))
      return 1009;
    fourcc_ = fourcc;
    return 0;
  }

  int rawFrames = 0;
  int encodedFrames = 0;
  int formatChanges = 0;
  vexo::nyx::FourCC lastFourcc = vexo::nyx::FOURCC_I420;
  int lastWidth = 0;
  int lastHeight = 0;
  uint32_t lastSize = 0;
  uint64_t checksum = 0;

 private:
  std::mutex mutex_;
  Listener* listener_;
  vexo::nyx::FourCC fourcc_;
  bool running_ = false;
  bool destroyed_ = false;
};

class FakeAudioCapturerDouble : public vexo::nyx::FakeAudioCapturer {
 public:
  bool isRunning() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled;
  }
  int inputCapturedFrame(uint64_t,
                         int32_t sampleRate,
                         int32_t channels,
                         const void*,
                         uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pcmFrames++;
    lastRate = sampleRate;
    lastChannels = channels;
    lastLength = length;
    // A frame fed while disabled is still counted and noted; only the result tells the caller that
    // it was refused. inputAACFrame has no such check and returns 0 either way.
    return enabled ? 0 : 1015;
  }
  int inputAACFrame(uint64_t,
                    int32_t sampleRate,
                    int32_t channels,
                    const void*,
                    uint32_t length,
                    int32_t samples) override {
    std::lock_guard<std::mutex> lock(mutex_);
    aacFrames++;
    lastRate = sampleRate;
    lastChannels = channels;
    lastLength = length;
    lastSamples = samples;
    return 0;
  }
  int enable(bool on) override {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled = on;
    // Keeps the order of switches, repeats included: on, on, off leaves true, true, false, where
    // enabled alone would show just the last.
    enables.push_back(on);
    return 0;
  }

  bool enabled = false;
  std::vector<bool> enables;
  int pcmFrames = 0;
  int aacFrames = 0;
  int lastRate = 0;
  int lastChannels = 0;
  uint32_t lastLength = 0;
  // Written by inputAACFrame only, so PCM frames leave it alone.
  int lastSamples = 0;

 private:
  std::mutex mutex_;
};

// The capturers a source under test gets.
class FakeRtspCapturers : public RtspCapturerFactory {
 public:
  vexo::nyx::FakeVideoCapturer* createVideo(
      vexo::nyx::FakeVideoCapturer::Listener* listener,
      vexo::nyx::FourCC fourcc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    created.push_back(std::make_unique<FakeVideoCapturerDouble>(listener, fourcc));
    // The newest capturer becomes the live one, even if an earlier one has not been destroyed yet.
    live = created.back().get();
    return live;
  }
  void destroyVideo(vexo::nyx::FakeVideoCapturer* capturer) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The capturer is only marked, not freed, so pointers held by the test stay valid until the
    // factory goes.
    for (auto& c : created)
      if (c.get() == capturer)
        c->markDestroyed();
    destroyed++;
    // Destroying an older capturer after a newer one was made must not hide the newer one from
    // video().
    if (live == capturer)
      live = nullptr;
  }
  vexo::nyx::FakeAudioCapturer* audio() override {
    audioTaken++;
    // The same object each time, so its counters and enabled flag carry over from one source to
    // the next.
    return &audioCapturer;
  }
  // The live video capturer (null once destroyed).
  FakeVideoCapturerDouble* video() {
    std::lock_guard<std::mutex> lock(mutex_);
    return live;
  }
  // Every capturer made, kept after their destruction.
  FakeVideoCapturerDouble* made(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Index 0 is the first capturer made; an index past the end gives null.
    return i < created.size() ? created[i].get() : nullptr;
  }

  FakeAudioCapturerDouble audioCapturer;
  int destroyed = 0;
  int audioTaken = 0;

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<FakeVideoCapturerDouble>> created;
  FakeVideoCapturerDouble* live = nullptr;
};

class FakeRtspClient : public vexo::nyx::RtspClient {
 public:
  // What the client did; shared with the test, outlives the client.
  struct Record {
    // Guards the rest of Record. It is separate from the client's own lock because the test goes
    // on using the record once the client is gone.
    std::mutex mutex;
    std::vector<std::string> journal;
    int startResult = 0;
    std::string lastError = "play failed!";
    bool destroyed = false;
    bool started = false;
    std::vector<std::string> calls() {
      // Returns a copy made under the lock, so the test can look through it while the client keeps
      // logging.
      std::lock_guard<std::mutex> lock(mutex);
      return journal;
    }
  };

  explicit FakeRtspClient(std::shared_ptr<Record> record)
      : record_(std::move(record)) {}

  // As the player reports them, from any thread.
  void reportStart(int code) {
    // Held during the callback, so once setListener(nullptr) has returned, the old listener gets
    // no more calls. A listener must not call setListener, stop or the render methods from inside
    // a callback, as they need this same lock.
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listener_)
      listener_->onStartResult(code, code ? "play failed!" : "", 320, 240);
  }
  // Start results and pictures to the renders added, from the client's
  // own player thread, until the client stops or goes (both end the thread
  // first, as the SDK's do). The renders of the tests count pictures: they
  // are handed none.
  void reportFromPlayer() {
    // Meant for one run per client: endPlayer leaves quit_ set, and assigning to a thread that is
    // still joinable would end the program.
    player_ = std::thread([this] {
      while (!quit_) {
        // Takes and frees listenerMutex_ itself, so it has to come before the lock below.
        reportStart(0);
        std::lock_guard<std::mutex> lock(listenerMutex_);
        for (vexo::nyx::IVideoRender* render : renders_)
          render->RenderFrame(nullptr);
      }
    });
  }
  void reportStop(int code) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listener_)
      listener_->onStopResult(code, "");
  }
  // One decoded picture and a block of sound to the capturers set.
  void deliverFrame(int width, int height) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    // Exactly the number of bytes announced to the capturer, which reads each one of them.
    std::vector<uint8_t> frame(
        size_t(MediaCaptureFromRtsp::i420Size(width, height)), 16);
    if (video_)
      video_->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, width, height,
                                 frame.data(), uint32_t(frame.size()), 0,
                                 false);
    // 160 samples at 8000 Hz are 20 ms of mono silence, passed with a length of 320 bytes.
    const int16_t pcm[160] = {};
    if (audio_)
      audio_->inputCapturedFrame(0, 8000, 1, pcm, sizeof(pcm));
  }
  vexo::nyx::RtspClient::IListenerStatus* listener() {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    return listener_;
  }

  int start(std::string address) override {
    std::lock_guard<std::mutex> lock(record_->mutex);
    // Journaled before any check, so refused starts show as well. An empty address gives 1008, a
    // second start 1015, and otherwise startResult decides: a scripted 5 is returned and started
    // stays false, so start may be tried again.
    record_->journal.push_back("start(" + address + ")");
    if (address.empty())
      return 1008;
    if (record_->started)
      return 1015;
    if (record_->startResult == 0)
      record_->started = true;
    return record_->startResult;
  }
  int stop() override {
    // Must run before listenerMutex_ is taken: the player needs that lock in each round, and
    // joining it with the lock held would never finish. It also means stop can't be called from
    // the player's own callbacks.
    endPlayer();
    {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      // Renders are dropped on stop, so they must be added again before a new start; the listener
      // and capturers stay set.
      renders_.clear();
    }
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->journal.push_back("stop");
    record_->started = false;
    return 0;
  }
  int setListener(IListenerStatus* listener) override {
    {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      listener_ = listener;
    }
    // Logged after the inner block has freed listenerMutex_, so the two locks are not nested here.
    log(listener ? "setListener" : "setListener(none)");
    return 0;
  }
  int addRender(vexo::nyx::IVideoRender* render, bool) override {
    log("addRender");
    if (!render)
      return 1000;
    std::lock_guard<std::mutex> lock(listenerMutex_);
    // Being a set, it keeps a render added twice only once, and one removeRender is enough.
    renders_.insert(render);
    return 0;
  }
  int removeRender(vexo::nyx::IVideoRender* render) override {
    log("removeRender");
    std::lock_guard<std::mutex> lock(listenerMutex_);
    renders_.erase(render);
    return 0;
  }
  // Leaves no line in the journal, unlike removeRender.
  int removeAllRenders() override {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    renders_.clear();
    return 0;
  }
  int setVideoCapturer(vexo::nyx::FakeVideoCapturer* capturer) override {
    {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      // Borrowed. deliverFrame uses it under the same lock, so after a call with null no further
      // frame reaches the old capturer.
      video_ = capturer;
    }
    log(capturer ? "setVideoCapturer" : "setVideoCapturer(none)");
    return 0;
  }
  int setAudioCapturer(vexo::nyx::FakeAudioCapturer* capturer) override {
    {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      audio_ = capturer;
    }
    log(capturer ? "setAudioCapturer" : "setAudioCapturer(none)");
    return 0;
  }
  std::string getLastError() override {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->lastError;
  }
  bool isStarted() override {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->started;
  }

 protected:
  // Protected, so a test can't put a client on the stack or delete it through this type.
  ~FakeRtspClient() override {
    // As the SDK's: the player ends first, no listener call follows.
    endPlayer();
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = nullptr;
    std::lock_guard<std::mutex> rlock(record_->mutex);
    record_->destroyed = true;
    record_->journal.push_back("destroy");
  }

 private:
  void endPlayer() {
    // Set before the join, or the player's loop would not end. The joinable check covers a client
    // that never ran a player and a destructor that follows stop.
    quit_ = true;
    if (player_.joinable())
      player_.join();
  }
  void log(const std::string& line) {
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->journal.push_back(line);
  }

  std::shared_ptr<Record> record_;
  // Atomic because the player reads it without holding a lock.
  std::atomic<bool> quit_{false};
  std::thread player_;
  std::mutex listenerMutex_;
  IListenerStatus* listener_ = nullptr;
  std::set<vexo::nyx::IVideoRender*> renders_;
  vexo::nyx::FakeVideoCapturer* video_ = nullptr;
  vexo::nyx::FakeAudioCapturer* audio_ = nullptr;
};
