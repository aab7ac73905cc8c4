/*
 * Checks the proxy against a RecordingWriter, which logs the calls it gets and can run a hook on
 * each frame. The tests use the blocking control calls as a barrier: once Start or Stop has
 * returned, everything posted earlier by the same thread has reached the writer and its log can be
 * read. The hook is used to act from inside the proxy's thread or to hold that thread still. In
 * most tests the proxy owns the writer, so the raw writer pointer is good only while the proxy
 * lives.
 */
#include "recbox/singlethreadmediafileproxy.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "recbox/testing/recording_writer.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

using recbox_testing::RecordingWriter;
using recbox_testing::WriterCall;

// An Annex-B unit of eight bytes: a four-byte start code, then 0x65, whose low five bits give type
// 5, a key picture slice.
const uint8_t kFrame[] = {0, 0, 0, 1, 0x65, 1, 2, 3};

// Waits, bounded, until |done|.
template <class F>
bool WaitFor(F done) {
  // Up to 20000 rounds of about a millisecond each, so a condition that stays false fails the test
  // after some twenty seconds instead of hanging it.
  for (int i = 0; i < 20000 && !done(); ++i)
    std::this_thread::yield(), rtc::Thread::SleepMs(1);
  return done();
}

TEST(MediaFileTest, CreateRefusesUnknownFormats) {
  for (int32_t format : {0, 1, 3, 6, -1}) {
    EXPECT_EQ(nullptr, MediaFile::Create("x.mp4", format,
                                         vexo::nyx::codec_h264,
                                         kMediaTypeAudioVideo))
        << format;
  }
  // Destroying null must be harmless.
  MediaFile::Destroy(nullptr);
}

TEST(SigleThreadMediaFileProxyTest, ThreadNamesCountUpAcrossTheProcess) {
  auto* a = new SigleThreadMediaFileProxy(new RecordingWriter(), 1);
  auto* b = new SigleThreadMediaFileProxy(new RecordingWriter(), 1);
  const std::string prefix = "thread--IMediaFile--";
  ASSERT_EQ(0u, a->threadName().find(prefix));
  // The number itself depends on how many proxies earlier tests have built, so only its lower
  // bound and the step of one between two neighbours are checked.
  int na = std::stoi(a->threadName().substr(prefix.size()));
  int nb = std::stoi(b->threadName().substr(prefix.size()));
  EXPECT_GE(na, 1);
  EXPECT_EQ(na + 1, nb);
  MediaFile::Destroy(a);
  MediaFile::Destroy(b);
}

TEST(SigleThreadMediaFileProxyTest, WrongMediaAndBadFramesAreRefused) {
  // Verbose level is needed, since the lines about the wrong kind of media are logged at
  // LS_VERBOSE.
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  struct Case {
    int32_t type;
    bool audio;
    bool null_data;
    int32_t result;
  } cases[] = {
      // The media test comes before the data test.
      {kMediaTypeVideo, true, true, 1015},
      {kMediaTypeVideo, true, false, 1015},
      {kMediaTypeAudio, false, false, 1015},
      {kMediaTypeAudioVideo, true, true, -1},
      {kMediaTypeAudioVideo, false, true, -1},
      {kMediaTypeAudio, true, false, 0},
      {kMediaTypeVideo, false, false, 0},
  };
  for (const Case& c : cases) {
    RecordingWriter* writer = new RecordingWriter(c.type);
    // Lives for one round of the loop; its destructor ends the thread and deletes the writer
    // before the next case starts.
    SigleThreadMediaFileProxy proxy(writer, c.type);
    const uint8_t* data = c.null_data ? nullptr : kFrame;
    int32_t result =
        c.audio ? proxy.IncomingAudioData(data, sizeof(kFrame), 5u)
                : proxy.IncomingVideoData(data, sizeof(kFrame), 5u);
    EXPECT_EQ(c.result, result) << c.type << c.audio << c.null_data;
    // Zero length is refused as null data is.
    if (c.result == -1) {
      // Reached only by the file that takes both kinds, so the media test passes and the length is
      // what gets refused.
      EXPECT_EQ(-1, c.audio ? proxy.IncomingAudioData(kFrame, 0)
                            : proxy.IncomingVideoData(kFrame, 0));
    }
  }
  EXPECT_TRUE(capture.Contains("invalid. video file recv audio data."));
  EXPECT_TRUE(capture.Contains("invalid. audio file recv video data."));
  EXPECT_TRUE(capture.Contains("Receive a invalid audio data."));
  EXPECT_TRUE(capture.Contains("Receive a invalid video data."));
}

TEST(SigleThreadMediaFileProxyTest, FramesReachTheWriterOnItsThreadInOrder) {
  RecordingWriter* writer = new RecordingWriter();
  SigleThreadMediaFileProxy proxy(writer, kMediaTypeAudioVideo);
  // The writer is not started; frames are still accepted.
  EXPECT_EQ(0, proxy.IncomingAudioData(kFrame, 4, 11u, 16000, 1));
  // Passes a rate and channels but no stamp, so the writer should see stamp 0. The falling
  // lengths, 4 to 1 for audio and 8 to 4 for video, tell the calls apart in the log.
  EXPECT_EQ(0, proxy.IncomingAudioData(kFrame, 3, 8000, 2));
  EXPECT_EQ(0, proxy.IncomingAudioData(kFrame, 2, 12u));
  EXPECT_EQ(0, proxy.IncomingAudioData(kFrame, 1));
  // The two nines are the extra arguments that the proxy drops; they appear nowhere in the
  // expected rows.
  EXPECT_EQ(0, proxy.IncomingVideoData(kFrame, 8, 13u, 640, 480, 9, 1, 9));
  EXPECT_EQ(0, proxy.IncomingVideoData(kFrame, 7, 14u, 320, 240, 0));
  EXPECT_EQ(0, proxy.IncomingVideoData(kFrame, 6, 160, 120, 1));
  EXPECT_EQ(0, proxy.IncomingVideoData(kFrame, 5, 15u));
  EXPECT_EQ(0, proxy.IncomingVideoData(kFrame, 4));
  // A synchronous call runs after everything posted before it.
  EXPECT_EQ(7, proxy.Start());
  // Can be read without a lock of the test's own, as Start has returned and nothing more is
  // queued. Nine frames and the Start itself make the ten entries.
  std::vector<WriterCall> calls = writer->calls();
  ASSERT_EQ(10u, calls.size());
  struct Expect {
    const char* op;
    size_t len;
    int64_t stamp;
    int32_t rate, channels, width, height;
    uint8_t key;
  } expected[] = {
      {"audio", 4, 11, 16000, 1, 0, 0, 0}, {"audio", 3, 0, 8000, 2, 0, 0, 0},
      {"audio", 2, 12, 0, 0, 0, 0, 0},     {"audio", 1, 0, 0, 0, 0, 0, 0},
      {"video", 8, 13, 0, 0, 640, 480, 1}, {"video", 7, 14, 0, 0, 320, 240, 0},
      {"video", 6, 0, 0, 0, 160, 120, 1},  {"video", 5, 15, 0, 0, 0, 0, 0},
      {"video", 4, 0, 0, 0, 0, 0, 0},      {"Start", 0, 0, 0, 0, 0, 0, 0},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    const WriterCall& c = calls[i];
    const Expect& e = expected[i];
    EXPECT_EQ(e.op, c.op) << i;
    EXPECT_EQ(e.len, c.data.size()) << i;
    EXPECT_EQ(e.stamp, c.stamp) << i;
    EXPECT_EQ(e.rate, c.sampleRate) << i;
    EXPECT_EQ(e.channels, c.channels) << i;
    EXPECT_EQ(e.width, c.width) << i;
    EXPECT_EQ(e.height, c.height) << i;
    EXPECT_EQ(e.key, c.keyFrame) << i;
    EXPECT_NE(nullptr, c.thread);
    EXPECT_NE(rtc::Thread::Current(), c.thread);
    // All calls, the control call included, must come from one and the same thread.
    EXPECT_EQ(calls[0].thread, c.thread);
  }
  EXPECT_EQ(8, proxy.Stop());
  EXPECT_EQ(9, proxy.Pause());
  EXPECT_EQ(10, proxy.Resume());
}

TEST(SigleThreadMediaFileProxyTest, ControlOnTheProxysOwnThreadRunsDirectly) {
  RecordingWriter* writer = new RecordingWriter();
  SigleThreadMediaFileProxy proxy(writer, kMediaTypeAudioVideo);
  std::atomic<int32_t> inner(-5);
  // The hook runs inside the writer's frame call, on the proxy's thread, so this Stop must take
  // the direct path. If it were queued, the thread would wait for itself and the test would never
  // end.
  writer->on_frame = [&] { inner = proxy.Stop(); };
  proxy.IncomingAudioData(kFrame, 4);
  // Returns only after the frame and its hook are done, which makes the value of inner final for
  // the check that follows.
  EXPECT_EQ(7, proxy.Start());
  EXPECT_EQ(8, inner.load());
}

TEST(SigleThreadMediaFileProxyTest, DirectOperationsAndFileName) {
  RecordingWriter* writer = new RecordingWriter();
  SigleThreadMediaFileProxy proxy(writer, kMediaTypeAudioVideo);
  EXPECT_EQ(writer, proxy.GetMediaFile());
  // The writer wraps nothing and answers null, while the proxy answers with the writer it wraps.
  EXPECT_EQ(nullptr, writer->GetMediaFile());
  char buffer[4] = {'a', 'b', 'c', 'd'};
  // Three sizes of buffer are tried: with 0 nothing is written, with 1 only the terminator fits,
  // and with 4 the name is cut to three characters and a terminator.
  EXPECT_EQ(0, proxy.GetFileName(buffer, 0));
  EXPECT_EQ('a', buffer[0]);
  EXPECT_EQ(0, proxy.GetFileName(buffer, 1));
  EXPECT_EQ('\0', buffer[0]);
  EXPECT_EQ('b', buffer[1]);
  EXPECT_EQ(0, proxy.GetFileName(buffer, 4));
  EXPECT_STREQ("rec", buffer);
  int32_t a = -1, v = -1;
  EXPECT_EQ(0, proxy.GetDurations(&a, &v));
  EXPECT_EQ(0, a);
  EXPECT_EQ(0, v);
  EXPECT_EQ(1004, proxy.SetAudioCodec(vexo::nyx::AudioCodecInst()));
  struct Listener : MediaFileListener {
    void OnFileName(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
  } listener;
  // The listener is told the current name as it is set, without any Start.
  EXPECT_EQ(0, proxy.SetListener(&listener));
  EXPECT_EQ(std::vector<std::string>{"rec.mp4"}, listener.names);
  // Detached before the end of the test, since the listener is destroyed ahead of the proxy, which
  // was declared first.
  EXPECT_EQ(0, proxy.SetListener(nullptr));
}

TEST(SigleThreadMediaFileProxyTest, BaseControlIsNotImplemented) {
  RecordingWriter base_only;
  // The qualified call goes past the RecordingWriter's own Start and reaches the base version.
  EXPECT_EQ(1004, base_only.MediaFileBase::Start());
  EXPECT_EQ(1004, base_only.MediaFileBase::Stop());
  EXPECT_EQ(1004, base_only.MediaFileBase::Pause());
  EXPECT_EQ(1004, base_only.MediaFileBase::Resume());
}

TEST(SigleThreadMediaFileProxyTest, DestroyDropsQueuedFramesAndEndsTheThread) {
  bool destroyed = false;
  RecordingWriter* writer = new RecordingWriter(kMediaTypeAudioVideo,
                                                &destroyed);
  auto* proxy = new SigleThreadMediaFileProxy(writer, kMediaTypeAudioVideo);
  rtc::Event entered(false, false), release(false, false);
  // Holds the proxy's thread inside the first frame, so that the frames sent after it have to stay
  // in the queue. The wait is bounded to keep a failure from hanging the test.
  writer->on_frame = [&] {
    entered.Set();
    release.Wait(10000);
  };
  proxy->IncomingVideoData(kFrame, sizeof(kFrame));
  // Without this wait the first frame might still be queued when the queue is cleared, and then
  // nothing would hold the thread.
  ASSERT_TRUE(entered.Wait(10000));
  for (int i = 0; i < 20; ++i)
    proxy->IncomingVideoData(kFrame, sizeof(kFrame));
  // Runs on a thread of its own because the destructor blocks until the held frame returns, and
  // that frame is released only further down.
  std::thread destroyer([&] { MediaFile::Destroy(proxy); });
  // The destructor clears the queue before it waits for the thread.
  ASSERT_TRUE(WaitFor([&] { return proxy->queuedForTesting() == 0; }));
  // Must follow the queue check. Until the hook returns, the destructor cannot get past stopping
  // the thread, which is what keeps the proxy there to be asked for its queue size.
  release.Set();
  destroyer.join();
  EXPECT_TRUE(destroyed);
}

// Frames from two threads while the writer is started, stopped and the
// proxy destroyed; run under ThreadSanitizer.
TEST(SigleThreadMediaFileProxyTest, FramesFromTwoThreadsWhileStoppedAndDestroyed) {
  RecordingWriter* writer = new RecordingWriter();
  auto* proxy = new SigleThreadMediaFileProxy(writer, kMediaTypeAudioVideo);
  std::atomic<bool> go(false);
  auto feed = [&](bool audio) {
    // Spins so that both feeders begin together and their posts overlap with the Stop and Start
    // calls below.
    while (!go.load()) {
    }
    for (int i = 0; i < 500; ++i) {
      if (audio)
        proxy->IncomingAudioData(kFrame, sizeof(kFrame), i);
      else
        proxy->IncomingVideoData(kFrame, sizeof(kFrame), i, 2, 2, 1);
    }
  };
  std::thread a(feed, true), v(feed, false);
  proxy->Start();
  go = true;
  for (int i = 0; i < 20; ++i) {
    proxy->Stop();
    proxy->Start();
  }
  // Both feeders must have ended before the proxy is destroyed, as they call it through a plain
  // pointer.
  a.join();
  v.join();
  // Queued behind all the frames of the two feeders, so the queue has been worked off when Destroy
  // is called.
  proxy->Stop();
  MediaFile::Destroy(proxy);
}

}  // namespace
