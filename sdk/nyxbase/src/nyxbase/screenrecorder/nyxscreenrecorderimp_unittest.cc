/*
 * Checks the recorder against fake parts that write their calls, the file's calls and the
 * application's callbacks into one shared log, so a test can compare the order of events across
 * all of them. A test usually sets up the recorder, clears the log, acts, and compares what was
 * logged. Deliveries are made by calling the listener the recorder registered with a fake part,
 * just as a real part would. The last test leaves the fakes aside and goes through the public
 * factory instead.
 */
#include "src/nyxbase/screenrecorder/nyxscreenrecorderimp.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/screenrecorder/testing/fake_recorder_parts.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::CallLog;
using testing::FakeRecorderParts;
using Calls = std::vector<std::string>;

// The application's listeners, writing into the parts' log.
class AppListener final : public vexo::nyx::INYXScreenRecorder::IListener,
                          public vexo::nyx::INYXAudioCapture::IListener {
 public:
  explicit AppListener(CallLog* log) : log_(log) {}
  void onEncodedFrame(vexo::nyx::VideoCodec, int64_t, int32_t, int32_t, bool,
                      const uint8_t*, int32_t) override {
    log_->Add("app.encoded");
  }
  void onCapturedFrameData(int64_t, const uint8_t*, const uint8_t*,
                           const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t) override {
    log_->Add("app.planes");
  }
  void onCapturedAudio(uint64_t, int, int, const int16_t*, uint32_t) override {
    log_->Add("app.audio");
  }

 private:
  CallLog* log_;
};

class ScreenRecorderTest : public ::testing::Test {
 protected:
  ScreenRecorderTest() { Make(); }

  // A new recorder over new parts.
  void Make() {
    // The old recorder goes first, because its destructor still calls the fake parts and those
    // must be alive. The log is cleared at the end so that tests do not see calls made during
    // construction.
    recorder_.reset();
    fake_.reset(new FakeRecorderParts());
    app_.reset(new AppListener(&fake_->log));
    recorder_.reset(new NYXScreenRecorderImp(fake_->Parts()));
    fake_->log.Clear();
  }
  // What the parts did, leaving out what the file and app were given.
  Calls PartCalls() const {
    Calls out;
    for (const std::string& call : fake_->log.Calls()) {
      // rfind with position 0 can match only at the start, so this is a prefix test: "audio.start"
      // passes, while "file.audio" and "app.audio" do not.
      if (call.rfind("audio.", 0) == 0 || call.rfind("video.", 0) == 0 ||
          call.rfind("encoder.", 0) == 0)
        out.push_back(call);
    }
    return out;
  }
  void SendAudio() {
    // 160 samples of 16 bits are 320 bytes, the length passed below; at 16000 Hz in one channel
    // that is 10 ms of sound.
    int16_t samples[160] = {};
    fake_->audio->listener.load()->onCapturedAudio(0, 16000, 1, samples, 320);
  }
  void SendEncoded(bool key = true) {
    const uint8_t unit[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
    fake_->encoder->listener.load()->onEncodedFrame(
        vexo::nyx::codec_h264, 0, 1920, 1080, key, unit, sizeof(unit));
  }
  void SendPlanes() {
    // A 2x2 picture with pitches 2, 1 and 1 needs four bytes of y and one each of u and v, so one
    // array of four serves for all three planes.
    const uint8_t plane[4] = {};
    fake_->video->listener.load()->onCapturedFrameData(0, plane, plane, plane, 2,
                                                      2, 2, 1, 1, 0);
  }
  // Null until a file has been made. The fake's list keeps its entries, so a count of 1 also shows
  // that no second file was made.
  testing::FakeMediaFile* LastFile() {
    return fake_->files.empty() ? nullptr : fake_->files.back();
  }

  // Members are destroyed in reverse order, so the recorder goes before the listener and the parts
  // it points to.
  std::unique_ptr<FakeRecorderParts> fake_;
  std::unique_ptr<AppListener> app_;
  std::unique_ptr<NYXScreenRecorderImp> recorder_;
};

TEST_F(ScreenRecorderTest, ANewRecorderRecordsAtItsDefaults) {
  EXPECT_FALSE(recorder_->isRecording());
  // These three values equal the recorder's initial ones, so each setter returns early and leaves
  // no entry in the log.
  EXPECT_EQ(0, recorder_->setBitrate(1024000));
  EXPECT_EQ(0, recorder_->setFrameRate(15));
  EXPECT_EQ(0, recorder_->setVideoSize(1920, 1080));
  EXPECT_EQ(0, recorder_->startScreenRecord());
  EXPECT_TRUE(recorder_->isRecording());
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((Calls{"audio.start(16000,1,16)", "audio.mixVoice(1,1)",
                   "video.setFrameRate(15)", "video.start", "encoder.start"}),
            PartCalls())
      << "no bit rate is sent until one other than the default is set";
  EXPECT_TRUE(fake_->files.empty()) << "no name, no file";
}

TEST_F(ScreenRecorderTest, SettersPassOnlyChangedValues) {
  EXPECT_EQ(0, recorder_->setBitrate(2000000));
  EXPECT_EQ(0, recorder_->setFrameRate(25));
  EXPECT_EQ(0, recorder_->setVideoSize(1280, 720));
  // The repeated size must add nothing, which is why video.setVideoSize appears once below. The
  // frame rate appears twice because both the capture and the encoder take it.
  EXPECT_EQ(0, recorder_->setVideoSize(1280, 720));
  EXPECT_EQ((Calls{"encoder.setBitrate(2000000)", "video.setFrameRate(25)",
                   "encoder.setFrameRate(25)", "video.setVideoSize(1280,720)"}),
            PartCalls());
}

TEST_F(ScreenRecorderTest, UnsupportedOperationsAnswer1004AndChangeNothing) {
  // Called through the interface, which also reaches the operations that the recorder leaves to
  // its base class.
  vexo::nyx::INYXScreenRecorder* face = recorder_.get();
  EXPECT_EQ(1004, face->reservedOperation(7));
  EXPECT_EQ(1004, face->setAudioEncodedType(vexo::nyx::audio_codec_aac));
  EXPECT_EQ(1004, face->setAudioInfo(48000, 2, 16));
  EXPECT_EQ(1004, face->setVideoEncodedType(vexo::nyx::codec_vp8));
  EXPECT_EQ(1004, face->setVideoFrameRate(30));
  EXPECT_TRUE(fake_->log.Calls().empty());
  ASSERT_EQ(0, face->startScreenRecord());
  // The refused 48000 Hz, two channels and 16 bits left no trace: sound still starts with 16000, 1
  // and 16.
  EXPECT_EQ("audio.start(16000,1,16)", PartCalls()[0]);
}

TEST_F(ScreenRecorderTest, EachKindOfSoundStartsItsMix) {
  struct Case {
    int32_t kind;
    Calls atStart;
  } cases[] = {
      {0, {}},
      {1, {"audio.start(16000,1,16)", "audio.mixVoice(1,1)"}},
      {2, {"audio.start(16000,1,16)", "audio.mixVoice(0,1)"}},
      {3, {"audio.start(16000,1,16)", "audio.mixVoice(1,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each case needs a new recorder, because the one before is still recording and would apply
    // the next kind at once instead of storing it.
    Make();
    EXPECT_EQ(0, recorder_->setRecordedAudio(c.kind));
    EXPECT_TRUE(PartCalls().empty()) << "idle: only stored";
    EXPECT_EQ(0, recorder_->startScreenRecord());
    Calls expected = c.atStart;
    for (const char* call : {"video.setFrameRate(15)", "video.start", "encoder.start"})
      expected.push_back(call);
    EXPECT_EQ(expected, PartCalls());
    recorder_.reset();
  }
}

TEST_F(ScreenRecorderTest, ChangingTheSoundWhileRecordingChangesTheMix) {
  // Starting without sound leaves the audio part idle, so the change to kind 2 has to start it
  // before setting the mix.
  ASSERT_EQ(0, recorder_->setRecordedAudio(0));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  fake_->log.Clear();
  EXPECT_EQ(0, recorder_->setRecordedAudio(2));
  EXPECT_EQ((Calls{"audio.start(16000,1,16)", "audio.mixVoice(0,1)"}), PartCalls());
  fake_->log.Clear();
  // Going back to no sound sends a mix of 0 and 0 rather than a stop.
  EXPECT_EQ(0, recorder_->setRecordedAudio(0));
  EXPECT_EQ((Calls{"audio.mixVoice(0,0)"}), PartCalls()) << "kept running, silent";
  fake_->log.Clear();
  // An unknown kind is accepted with 0, but MixOf rejects it, so the running mix stays as it was.
  EXPECT_EQ(0, recorder_->setRecordedAudio(9));
  EXPECT_TRUE(PartCalls().empty());
}

TEST_F(ScreenRecorderTest, AFailedAudioStartIsTheResultAndStopUndoesIt) {
  // The failure is reported but does not undo the start: the recorder counts as recording until it
  // is stopped.
  fake_->audio->startResult = 1002;
  EXPECT_EQ(1002, recorder_->startScreenRecord());
  EXPECT_TRUE(recorder_->isRecording());
  EXPECT_EQ(0, recorder_->stopScreenRecord());
  EXPECT_FALSE(recorder_->isRecording());
}

TEST_F(ScreenRecorderTest, AFileNamedWhileIdleIsMadeAndStartedAtTheStart) {
  EXPECT_EQ(0, recorder_->setRecorderFile("/tmp/a.mp4"));
  // While idle the name is only remembered; creating the file waits for the start.
  EXPECT_TRUE(fake_->files.empty());
  ASSERT_EQ(0, recorder_->startScreenRecord());
  EXPECT_EQ((Calls{"file.Create(/tmp/a.mp4)", "file.Start(/tmp/a.mp4)"}),
            fake_->log.Matching("file."));
  rtc::LogCapture log(rtc::LS_ERROR);
  // Refused because the recording already has a name. The count of one file below confirms that
  // the second was not even created.
  EXPECT_EQ(1015, recorder_->setRecorderFile("/tmp/b.mp4"));
  // The expected text ends at "this=" because the address after it differs from run to run.
  EXPECT_TRUE(log.Contains(
      "rtcimp::NYXScreenRecorderImp::setRecorderFile: Not support to change "
      "recorder file path in recording state this="))
      << log.Text();
  EXPECT_EQ(1u, fake_->files.size());

  // Stop closes it; the next start makes a new one with the same name.
  ASSERT_EQ(0, recorder_->stopScreenRecord());
  fake_->log.Clear();
  ASSERT_EQ(0, recorder_->startScreenRecord());
  EXPECT_EQ((Calls{"file.Create(/tmp/a.mp4)", "file.Start(/tmp/a.mp4)"}),
            fake_->log.Matching("file."));
}

TEST_F(ScreenRecorderTest, AFileNamedWhileRecordingWithoutOneIsMadeAtOnce) {
  vexo::nyx::ScreenWindow screen;
  // A non-empty id marks a source as chosen. Without one, naming a file during the recording would
  // not log the key frame message.
  screen.id = "0";
  recorder_->setRecordedScreen(screen);
  ASSERT_EQ(0, recorder_->startScreenRecord());
  rtc::LogCapture log(rtc::LS_ERROR);
  // The call succeeds although it logs an error: the message is a reminder to the caller, not a
  // failure.
  EXPECT_EQ(0, recorder_->setRecorderFile("/tmp/late.mp4"));
  EXPECT_EQ((Calls{"file.Create(/tmp/late.mp4)", "file.Start(/tmp/late.mp4)"}),
            fake_->log.Matching("file."));
  EXPECT_TRUE(log.Contains("Must request new keyframe in recording state"));
  SendAudio();
  // The write count shows that the late file takes part in the recording that was already running.
  EXPECT_EQ(1, LastFile()->audioWrites);
  EXPECT_EQ(1015, recorder_->setRecorderFile("/tmp/other.mp4")) << "now named";
}

TEST_F(ScreenRecorderTest, AFileThatCannotBeMadeAnswers1002) {
  fake_->refuseFiles = true;
  ASSERT_EQ(0, recorder_->startScreenRecord());
  // A refused file turns into 1002, and since the name is stored only on success, the next call is
  // not answered with 1015.
  EXPECT_EQ(1002, recorder_->setRecorderFile("/tmp/none.mp4"));
  // The name was not taken: another may still be given.
  fake_->refuseFiles = false;
  EXPECT_EQ(0, recorder_->setRecorderFile("/tmp/next.mp4"));
  EXPECT_EQ(1u, fake_->files.size());
  // The null check comes before the check for a running recording, so the answer is 1008 although
  // a file is already named.
  EXPECT_EQ(1008, recorder_->setRecorderFile(nullptr));
}

TEST_F(ScreenRecorderTest, DeliveriesReachFileAndListenersInOrder) {
  recorder_->setListener(app_.get());
  recorder_->setAudioListener(app_.get());
  ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/order.mp4"));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  fake_->log.Clear();
  SendAudio();
  SendEncoded();
  SendPlanes();
  // A null frame will do, as the recorder hands the pointer on without reading it. The delivery
  // leaves no log entry and is checked through inputFrames instead.
  fake_->video->listener.load()->onCapturedFrame(nullptr);
  // The order differs by kind: sound goes to the file before the listener, an encoded frame to the
  // listener before the file. Raw planes go to the listener alone.
  EXPECT_EQ((Calls{"file.audio", "app.audio", "app.encoded", "file.video",
                   "app.planes"}),
            fake_->log.Calls());
  EXPECT_EQ(320u, LastFile()->lastAudioLength);
  EXPECT_EQ(1, LastFile()->lastKeyFrame);
  EXPECT_EQ(1, fake_->encoder->inputFrames) << "captured frames go to the encoder";

  // Clearing both listeners must not affect the file, which goes on receiving sound and pictures.
  recorder_->setListener(nullptr);
  recorder_->setAudioListener(nullptr);
  fake_->log.Clear();
  SendAudio();
  SendEncoded(false);
  SendPlanes();
  EXPECT_EQ((Calls{"file.audio", "file.video"}), fake_->log.Calls());
  EXPECT_EQ(0, LastFile()->lastKeyFrame);
}

TEST_F(ScreenRecorderTest, StopEndsThePartsBeforeItClosesTheFile) {
  ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/stop.mp4"));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  fake_->log.Clear();
  EXPECT_EQ(0, recorder_->stopScreenRecord());
  // If the file were closed first, frames delivered while the parts were stopping would be lost to
  // it.
  EXPECT_EQ((Calls{"audio.stop", "video.stop", "encoder.stop",
                   "file.Stop(/tmp/stop.mp4)", "file.destroyed(/tmp/stop.mp4)"}),
            fake_->log.Calls());
  EXPECT_FALSE(recorder_->isRecording());
}

TEST_F(ScreenRecorderTest, PauseAndRestoreKeepTheFile) {
  ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/pause.mp4"));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  fake_->log.Clear();
  EXPECT_EQ(0, recorder_->pauseScreenRecord());
  EXPECT_EQ(0, recorder_->restoreScreenRecord());
  // The picture capture is stopped and started again, while the other two are paused and resumed.
  // No file call appears in between.
  EXPECT_EQ((Calls{"audio.pause(1)", "video.stop", "encoder.pause(1)",
                   "audio.pause(0)", "video.start", "encoder.pause(0)"}),
            fake_->log.Calls());
  SendEncoded();
  EXPECT_EQ(1u, fake_->files.size());
  EXPECT_EQ(1, LastFile()->videoWrites);
}

TEST_F(ScreenRecorderTest, SourcesGoToTheCapture) {
  vexo::nyx::ScreenWindow window;
  window.id = "12345";
  window.type = 2;
  EXPECT_EQ(0, recorder_->setRecordedScreen(window));
  EXPECT_EQ("12345", fake_->video->deviceId);
  vexo::nyx::Camera camera;
  camera.id = "/dev/video0";
  // Choosing a camera replaces the window chosen before it, and both arrive at the capture through
  // the same call.
  EXPECT_EQ(0, recorder_->setRecordedCamera(camera));
  EXPECT_EQ("/dev/video0", fake_->video->deviceId);
}

TEST_F(ScreenRecorderTest, TheFirstRefusedWriteClosesTheFileAndEndsTheRecording) {
  struct Case {
    const char* kind;
    bool audio;
  } cases[] = {{"audio", true}, {"video", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The first case ends with its recorder destroyed, so the second builds everything anew.
    Make();
    recorder_->setListener(app_.get());
    recorder_->setAudioListener(app_.get());
    ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/full.mp4"));
    ASSERT_EQ(0, recorder_->startScreenRecord());
    // Any result other than 0 counts as a refusal.
    LastFile()->writeResult = -1;
    fake_->log.Clear();
    rtc::LogCapture log(rtc::LS_ERROR);
    c.audio ? SendAudio() : SendEncoded();
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_EQ(1u, log.Count(std::string("the recorder file refused ") + c.kind +
                            ", closing it"))
        << log.Text();
    Calls calls = fake_->log.Matching("file.");
    // The refused write is itself in the log, followed by the stop and the destruction of the
    // file.
    EXPECT_EQ((Calls{std::string("file.") + c.kind, "file.Stop(/tmp/full.mp4)",
                     "file.destroyed(/tmp/full.mp4)"}),
              calls);
    // The listeners still hear everything; nothing more reaches a file.
    fake_->log.Clear();
    SendAudio();
    SendEncoded();
    // No file entry appears, because closing the file cleared the recorder's pointer to it.
    EXPECT_EQ((Calls{"app.audio", "app.encoded"}), fake_->log.Calls());
    // Destroying it now still stops the parts.
    fake_->log.Clear();
    recorder_.reset();
    Calls parts = PartCalls();
    // Only the first three calls are compared, since the destruction of the parts follows them in
    // the log.
    EXPECT_EQ((Calls{"audio.stop", "video.stop", "encoder.stop"}),
              Calls(parts.begin(), parts.begin() + 3));
  }
}

TEST_F(ScreenRecorderTest, DestroyingARecordingRecorderStopsItAndClosesTheFileFirst) {
  ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/end.mp4"));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  fake_->log.Clear();
  recorder_.reset();
  // The file is closed while the parts still exist, and each part is destroyed only after all
  // three have stopped.
  EXPECT_EQ((Calls{"audio.stop", "video.stop", "encoder.stop",
                   "file.Stop(/tmp/end.mp4)", "file.destroyed(/tmp/end.mp4)",
                   "audio.destroyed", "video.destroyed", "encoder.destroyed"}),
            fake_->log.Calls());
}

// Audio and encoded frames arrive on the parts' threads while the
// application swaps its listeners and stops: runs under ThreadSanitizer.
TEST_F(ScreenRecorderTest, DeliveriesOnWorkerThreadsWhileListenersChange) {
  ASSERT_EQ(0, recorder_->setRecorderFile("/tmp/threads.mp4"));
  ASSERT_EQ(0, recorder_->startScreenRecord());
  std::atomic<bool> done{false};
  std::thread audioThread([&] {
    while (!done)
      SendAudio();
  });
  std::thread encoderThread([&] {
    while (!done)
      SendEncoded();
  });
  for (int i = 0; i < 200; ++i) {
    // Odd rounds set the listener and even ones clear it; the audio listener is cleared in every
    // third round. Round 150 therefore stops with both cleared, and round 199 leaves both set
    // while the threads are still delivering.
    recorder_->setListener(i % 2 ? app_.get() : nullptr);
    recorder_->setAudioListener(i % 3 ? app_.get() : nullptr);
    // Stopping at round 150 leaves 49 more rounds in which deliveries meet a recorder whose file
    // is gone.
    if (i == 150)
      recorder_->stopScreenRecord();
  }
  // Both threads must be joined before the test ends, because they use the fixture's parts and
  // recorder.
  done = true;
  audioThread.join();
  encoderThread.join();
  EXPECT_FALSE(recorder_->isRecording());
}

// A plain TEST, because it needs the real parts that the factory makes rather than the fixture's
// fakes.
TEST(ScreenRecorderFactoryTest, MakesARecorderOverItsPartsAndListsTheirSources) {
  vexo::nyx::INYXScreenRecorder* recorder = vexo::nyx::INYXScreenRecorder::create();
  ASSERT_NE(nullptr, recorder);
  EXPECT_FALSE(recorder->isRecording());
  vexo::nyx::INYXScreenRecorder::destroy(recorder);
  // Destroying null has to be accepted as well.
  vexo::nyx::INYXScreenRecorder::destroy(nullptr);

  // The same lists as the capture's, appended to what the vector held.
  std::vector<vexo::nyx::ScreenWindow> expectedWindows(1);
  // The windows depend on the machine, so the recorder's answer is compared with the capture's own
  // rather than with fixed values. Both vectors begin with one element, which shows whether the
  // lists are appended in the same way.
  const int32_t windowsResult =
      vexo::nyx::INYXVideoCapture::getScreenWnds(expectedWindows);
  std::vector<vexo::nyx::ScreenWindow> windows(1);
  EXPECT_EQ(windowsResult,
            vexo::nyx::INYXScreenRecorder::getScreenWindows(windows));
  // ASSERT ends the test on a different size, so the loop does not index past the end of the
  // shorter vector.
  ASSERT_EQ(expectedWindows.size(), windows.size());
  for (size_t i = 0; i < windows.size(); ++i)
    EXPECT_EQ(expectedWindows[i].id, windows[i].id);
  std::vector<vexo::nyx::Camera> expectedCameras;
  const int32_t camerasResult =
      vexo::nyx::INYXVideoCapture::getCameras(expectedCameras);
  std::vector<vexo::nyx::Camera> cameras;
  EXPECT_EQ(camerasResult, vexo::nyx::INYXScreenRecorder::getCameras(cameras));
  ASSERT_EQ(expectedCameras.size(), cameras.size());
  for (size_t i = 0; i < cameras.size(); ++i)
    EXPECT_EQ(expectedCameras[i].id, cameras[i].id);
}

}  // namespace
}  // namespace rtcimp
