/*
 * Runs the manager against a fake engine and stub devices, with a real worker thread and a main
 * thread whose queue moves only when a test pumps it. The fixture builds a manager for each test,
 * and MakeManager replaces it when a test needs fresh fakes or a setting that is read at
 * construction. Tests set preferences before and after Init and read the fakes to see what was
 * stored and what reached the engine. The engine wrapper collects calls made off the worker, and
 * several tests end by requiring that list to be empty. The manager owns the fakes, so the
 * fixture's raw pointers to them hold only while that manager lives.
 */
#include "talk/session/media/channelmanager.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/datachannel.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;

// The fake engine, noting every call that did not run on the worker thread
// and the thread it was destroyed on.
class WorkerCheckingEngine : public FakeMediaEngine {
 public:
  // The destructor writes through the given pointer, so the variable must outlive the engine; null
  // turns the note off.
  explicit WorkerCheckingEngine(rtc::Thread** destroyed_on)
      : destroyed_on_(destroyed_on) {}
  ~WorkerCheckingEngine() override {
    if (destroyed_on_)
      *destroyed_on_ = rtc::Thread::Current();
  }
  void set_worker(rtc::Thread* worker) { worker_ = worker; }
  const std::vector<std::string>& off_worker() const { return off_worker_; }

  // The overrides note the thread first and forward afterwards, so a call that the fake then
  // refuses is still counted.
  bool Init(rtc::Thread* t) override {
    Check("Init");
    return FakeMediaEngine::Init(t);
  }
  void Terminate() override {
    Check("Terminate");
    FakeMediaEngine::Terminate();
  }
  VoiceMediaChannel* CreateChannel(const AudioOptions& o) override {
    Check("CreateChannel");
    return FakeMediaEngine::CreateChannel(o);
  }
  VideoMediaChannel* CreateVideoChannel(const VideoOptions& o,
                                        VoiceMediaChannel* v) override {
    Check("CreateVideoChannel");
    return FakeMediaEngine::CreateVideoChannel(o, v);
  }
  bool SetAudioOptions(const AudioOptions& o) override {
    Check("SetAudioOptions");
    return FakeMediaEngine::SetAudioOptions(o);
  }
  bool SetSoundDevices(const Device* in, const Device* out) override {
    Check("SetSoundDevices");
    return FakeMediaEngine::SetSoundDevices(in, out);
  }
  bool SetOutputVolume(int level) override {
    Check("SetOutputVolume");
    return FakeMediaEngine::SetOutputVolume(level);
  }
  int GetInputLevel() override {
    Check("GetInputLevel");
    return FakeMediaEngine::GetInputLevel();
  }
  int GetTestPlayoutLevel() override {
    Check("GetTestPlayoutLevel");
    return FakeMediaEngine::GetTestPlayoutLevel();
  }

 private:
  void Check(const std::string& name) {
    // Until set_worker is called there is nothing to compare with and no call is noted. The name
    // is appended on the calling thread without a lock, which suits tests that call the manager
    // from one thread.
    if (worker_ && !worker_->IsCurrent())
      off_worker_.push_back(name);
  }
  rtc::Thread** destroyed_on_;
  rtc::Thread* worker_ = nullptr;
  std::vector<std::string> off_worker_;
};

// Differs from 0, the offset used when no reader is installed, so a test can tell that the reader
// was asked.
int32_t DelayOffsetOption() {
  return 120;
}

class ChannelManagerTest : public ::testing::Test {
 protected:
  ChannelManagerTest()
      : current_(&main_thread_),
        worker_(new rtc::Thread()),
        session_(&main_thread_, worker_.get()) {
    // The worker must be running before a manager exists, because the manager reaches its engine
    // through blocking calls to it.
    worker_->Start();
    MakeManager(new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)));
  }
  ~ChannelManagerTest() override {
    // The manager goes while the worker still runs, since the engine is deleted there. The reader
    // is static and would otherwise carry its 120 into the next test.
    manager_.reset();
    ChannelManager::SetDefaultAudioDelayOffsetReader(nullptr);
    worker_->Stop();
  }

  // Takes the data engine. The old manager is dropped before engine_ and devices_ are overwritten,
  // so they do not point at fakes of a dead manager once this returns. Both device lists hold two
  // entries, so a test can pick one that is not the first.
  void MakeManager(DataEngineInterface* data_engine) {
    manager_.reset();
    engine_ = new WorkerCheckingEngine(&engine_destroyed_on_);
    engine_->set_worker(worker_.get());
    devices_ = new StubDeviceManager();
    devices_->SetAudioInputDevices({"mic-a", "mic-b"});
    devices_->SetAudioOutputDevices({"spk-a", "spk-b"});
    devices_->SetVideoCaptureDevices({"cam-a", "cam-b"});
    manager_.reset(
        new ChannelManager(engine_, data_engine, devices_, worker_.get()));
  }

  // Looks the voice engine up through engine_ on each call, so it follows a new MakeManager.
  FakeVoiceEngine* voice() { return engine_->voice(); }

  rtc::Thread main_thread_;
  // Comes right after main_thread_ and before the manager is made, so that the manager takes
  // main_thread_ as the thread it was made on.
  rtc::ScopedCurrentThread current_;
  std::unique_ptr<rtc::Thread> worker_;
  ChannelSession session_;
  WorkerCheckingEngine* engine_ = nullptr;
  // Written by the engine's destructor, so it is declared before manager_ and is still alive when
  // the manager goes.
  rtc::Thread* engine_destroyed_on_ = nullptr;
  StubDeviceManager* devices_ = nullptr;
  std::unique_ptr<ChannelManager> manager_;
};

TEST_F(ChannelManagerTest, PreferencesBeforeInitAreStoredThenApplied) {
  AudioOptions options;
  options.echo_cancellation.Set(true);
  EXPECT_TRUE(manager_->SetAudioOptions("mic-b", "spk-b", options, 40));
  // Both ends of the range are tried: 255 and 0 are accepted, 256 and -1 are refused even though
  // no engine is running yet.
  EXPECT_TRUE(manager_->SetOutputVolume(255));
  EXPECT_FALSE(manager_->SetOutputVolume(256));
  EXPECT_FALSE(manager_->SetInputVolume(-1));
  EXPECT_TRUE(manager_->SetInputVolume(0));
  EXPECT_TRUE(manager_->SetCaptureDevice("cam-b"));
  EXPECT_FALSE(voice()->Called("SetOptions"));
  EXPECT_FALSE(voice()->Called("SetOutputVolume"));
  // Before Init the input level reads as 0 and the volume getter fails, rather than asking an
  // engine that has not started.
  EXPECT_EQ(0, manager_->GetInputLevel());
  int level = -5;
  EXPECT_FALSE(manager_->GetOutputVolume(&level));

  ASSERT_TRUE(manager_->Init());
  // Init hands over what was stored above: the second device of each kind, offset 40 and both
  // volumes. The stored 0 for input must count as a real setting and not as unset.
  EXPECT_EQ("mic-b", voice()->in_device());
  EXPECT_EQ("spk-b", voice()->out_device());
  EXPECT_EQ(40, voice()->delay_offset());
  ASSERT_TRUE(manager_->GetOutputVolume(&level));
  EXPECT_EQ(255, level);
  ASSERT_TRUE(manager_->GetInputVolume(&level));
  EXPECT_EQ(0, level);
  EXPECT_EQ("cam-b", manager_->video_device_name());

  // After Init a preference is applied at once; a refused one keeps the old.
  voice()->ClearCalls();
  EXPECT_FALSE(manager_->SetOutputVolume(300));
  EXPECT_FALSE(voice()->Called("SetOutputVolume"));
  EXPECT_TRUE(manager_->SetAudioOptions("mic-a", "spk-a", options));
  EXPECT_EQ("mic-a", voice()->in_device());
  // The engine now refuses the options, so "mic-b" and "spk-b" must not replace the names accepted
  // just before.
  voice()->set_fail(true);
  EXPECT_FALSE(manager_->SetAudioOptions("mic-b", "spk-b", options, 1));
  voice()->set_fail(false);
  std::string mic;
  std::string speaker;
  manager_->GetAudioOptions(&mic, &speaker, nullptr);
  EXPECT_EQ("mic-a", mic);
  EXPECT_EQ("spk-a", speaker);
  EXPECT_TRUE(engine_->off_worker().empty());
}

TEST_F(ChannelManagerTest, MissingPreferredDevicesFallBackWithWarnings) {
  AudioOptions options;
  ASSERT_TRUE(manager_->SetAudioOptions("mic-b", "spk-b", options, 0));
  ASSERT_TRUE(manager_->SetCaptureDevice("cam-b"));
  // The preferences were accepted while the devices existed. Removing the devices afterwards
  // leaves Init with stored names that no longer resolve.
  devices_->SetAudioInputDevices({"mic-a"});
  devices_->SetAudioOutputDevices({"spk-a"});
  devices_->SetVideoCaptureDevices({"cam-a"});
  rtc::LogCapture log(rtc::LS_WARNING);
  ASSERT_TRUE(manager_->Init());
  EXPECT_TRUE(log.Contains(
      "The preferred microphone 'mic-b' is unavailable. Fall back to the "
      "default."));
  EXPECT_TRUE(log.Contains("The preferred speaker 'spk-b' is unavailable."));
  EXPECT_TRUE(log.Contains("The preferred camera 'cam-b' is unavailable."));
  // An empty name stands for the default microphone here, while the camera falls back to the one
  // that is left, "cam-a".
  EXPECT_EQ("", voice()->in_device());
  EXPECT_EQ("cam-a", manager_->video_device_name());
  std::string mic;
  manager_->GetAudioOptions(&mic, nullptr, nullptr);
  EXPECT_EQ("mic-b", mic);  // Still the user's choice.

  // An unknown speaker alone does not fail the options; a microphone does.
  log.Clear();
  EXPECT_TRUE(manager_->SetAudioOptions("mic-a", "gone", options, 0));
  EXPECT_TRUE(log.Contains("Failed to GetAudioOutputDevice: gone"));
  EXPECT_FALSE(manager_->SetAudioOptions("gone", "spk-a", options, 0));
  EXPECT_TRUE(log.Contains("Failed to GetAudioInputDevice: gone"));
  EXPECT_FALSE(manager_->SetCaptureDevice("gone"));
  EXPECT_TRUE(log.Contains("Device manager can't find camera: gone"));
}

TEST_F(ChannelManagerTest, RecordingDeviceInUseNamesTheMicrophone) {
  // No microphone preference is set in this test, so the name can come only from the device the
  // engine reports. It is the first argument, the name, that must come back, not the id "usb-7".
  voice()->set_recording_device(Device("USB headset", "usb-7"));
  ASSERT_TRUE(manager_->Init());
  std::string mic;
  manager_->GetAudioOptions(&mic, nullptr, nullptr);
  EXPECT_EQ("USB headset", mic);
}

TEST_F(ChannelManagerTest, DelayOffsetComesFromTheSdkOption) {
  ChannelManager::SetDefaultAudioDelayOffsetReader(&DelayOffsetOption);
  // The fixture's own manager was built before the reader was installed and has already taken 0,
  // so a new one is needed.
  MakeManager(new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)));
  ASSERT_TRUE(manager_->Init());
  EXPECT_EQ(120, voice()->delay_offset());
  // An explicit offset wins for that call alone: 120 becomes 7, and the next call without an
  // offset asks the reader again and returns to 120.
  EXPECT_TRUE(manager_->SetAudioOptions("mic-a", "spk-a", AudioOptions(), 7));
  EXPECT_EQ(7, voice()->delay_offset());
  EXPECT_TRUE(manager_->SetAudioOptions("mic-a", "spk-a", AudioOptions()));
  EXPECT_EQ(120, voice()->delay_offset());
}

TEST_F(ChannelManagerTest, InitTerminateInitAndTheWorkerNeverBlocks) {
  ASSERT_TRUE(manager_->Init());
  // A second Init without a Terminate between them is refused.
  EXPECT_FALSE(manager_->Init());
  // Init forbade the worker's blocking calls.
  EXPECT_FALSE(worker_->Invoke<bool>(
      [this]() { return worker_->SetAllowBlockingCalls(false); }));
  // Terminate stops the engine but keeps it, which is why voice() can still be read below and Init
  // can start it again.
  manager_->Terminate();
  EXPECT_FALSE(manager_->initialized());
  EXPECT_TRUE(voice()->Called("Terminate"));
  ASSERT_TRUE(manager_->Init());
  EXPECT_TRUE(engine_->off_worker().empty());

  // Only the engine's start decides Init.
  MakeManager(new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)));
  // With the engine refusing to start, Init fails and leaves the manager uninitialized, so later
  // engine operations such as the mic test are refused too.
  voice()->set_fail(true);
  EXPECT_FALSE(manager_->Init());
  EXPECT_FALSE(manager_->initialized());
  EXPECT_FALSE(manager_->StartMicTest());
}

TEST_F(ChannelManagerTest, RtxIsOfferedOnlyWhenEnabledBeforeInit) {
  // The upper-case name checks that rtx is recognised whatever its case. Its "apt" of 100 ties it
  // to the VP8 entry.
  VideoCodec rtx(96, "RTX", 0, 0, 0, 0);
  rtx.SetParam("apt", "100");
  engine_->video()->set_codecs({VideoCodec(100, "VP8", 640, 480, 30, 0), rtx});
  std::vector<VideoCodec> codecs;
  // Rtx is filtered when the list is read, so turning it on changes the next answer without a
  // restart. The same vector is reused, and the sizes 1 and then 2 show that the output is
  // replaced, not appended to.
  manager_->GetSupportedVideoCodecs(&codecs);
  ASSERT_EQ(1u, codecs.size());
  EXPECT_EQ("VP8", codecs[0].name);
  EXPECT_TRUE(manager_->SetVideoRtxEnabled(true));
  manager_->GetSupportedVideoCodecs(&codecs);
  EXPECT_EQ(2u, codecs.size());
  ASSERT_TRUE(manager_->Init());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(manager_->SetVideoRtxEnabled(false));
  EXPECT_TRUE(log.Contains("Cannot toggle rtx after initialization!"));
  // The refused toggle must leave rtx on, so both codecs are still listed.
  manager_->GetSupportedVideoCodecs(&codecs);
  EXPECT_EQ(2u, codecs.size());

  // The factory takes its lists from here.
  std::vector<DataCodec> data;
  manager_->GetSupportedDataCodecs(&data);
  ASSERT_EQ(1u, data.size());
  EXPECT_EQ(101, data[0].id);
}

TEST_F(ChannelManagerTest, ChannelsComeFromTheWorkerAndGoInOrder) {
  ASSERT_TRUE(manager_->Init());
  AudioOptions audio_options;
  // Turned off explicitly here, to contrast with the video channel below, whose options leave it
  // unset.
  audio_options.use_srtp.Set(false);
  VoiceChannel* voice_channel =
      manager_->CreateVoiceChannel(&session_, "audio", true, audio_options);
  ASSERT_TRUE(voice_channel);
  EXPECT_FALSE(voice_channel->use_srtp());
  VideoChannel* video_channel = manager_->CreateVideoChannel(
      &session_, "video", true, VideoOptions(), voice_channel);
  ASSERT_TRUE(video_channel);
  EXPECT_TRUE(video_channel->use_srtp());  // Unset means SRTP.
  // The video media channel must be tied to the media channel inside the voice channel, which is
  // what the engine works with.
  EXPECT_EQ(voice()->channels()[0], engine_->video()->channels()[0]->voice_channel());
  DataChannel* data_channel =
      manager_->CreateDataChannel(&session_, "data", true, DCT_RTP);
  ASSERT_TRUE(data_channel);
  EXPECT_EQ(1u, manager_->voice_channel_count());
  EXPECT_EQ(1u, manager_->video_channel_count());
  EXPECT_EQ(1u, manager_->data_channel_count());

  // A type the data engine does not make.
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(manager_->CreateDataChannel(&session_, "data2", true, DCT_SCTP));
  EXPECT_TRUE(log.Contains("Failed to create data channel of type 2"));
  // Transport channels refused: the channel's Init fails and it goes.
  session_.RefuseComponent(1);
  EXPECT_FALSE(
      manager_->CreateVoiceChannel(&session_, "audio2", true, AudioOptions()));
  // The data engine does make this type, so the failure now comes from the channel's own Init and
  // logs a different message from the one above.
  EXPECT_FALSE(manager_->CreateDataChannel(&session_, "data3", true, DCT_RTP));
  EXPECT_TRUE(log.Contains("Failed to init data channel."));
  session_.RefuseComponent(-1);

  // The loudest of the test playout and the channels.
  voice()->set_input_level(3);
  // The input level of 3 is set as well, and the result of 9 shows that the channel's output level
  // is what counts.
  voice()->channels()[0]->set_output_level(9);
  EXPECT_EQ(9, manager_->GetOutputLevel());

  // Stays valid past the next call, because destroying the voice channel only detaches the video
  // channel, which lives on until Terminate.
  FakeVideoMediaChannel* video_media = engine_->video()->channels()[0];
  manager_->DestroyVoiceChannel(voice_channel, video_channel);
  EXPECT_TRUE(std::find(video_media->calls().begin(), video_media->calls().end(),
                        "DetachVoiceChannel") != video_media->calls().end());
  EXPECT_EQ(0u, manager_->voice_channel_count());
  manager_->DestroyVoiceChannel(voice_channel, nullptr);  // Unknown: ignored.
  manager_->DestroyVideoChannel(nullptr);

  // Terminate takes the data channels too.
  manager_->Terminate();
  // The video channel was never destroyed by name, so this shows that Terminate removes video
  // channels as well as data channels.
  EXPECT_EQ(0u, manager_->video_channel_count());
  EXPECT_EQ(0u, manager_->data_channel_count());
  EXPECT_TRUE(engine_->off_worker().empty());
}

TEST_F(ChannelManagerTest, CaptureStatesReachTheMainThread) {
  rtc::scoped_refptr<FakeVideoCapturer> capturer_ref(
      new rtc::RefCountedObject<FakeVideoCapturer>(worker_.get()));
  FakeVideoCapturer& capturer = *capturer_ref;
  std::vector<CaptureState> states;
  rtc::Thread* signalled_on = nullptr;
  struct Listener : public sigslot::has_slots<> {
    void On(VideoCapturer*, CaptureState state) {
      states->push_back(state);
      *thread = rtc::Thread::Current();
    }
    std::vector<CaptureState>* states;
    rtc::Thread** thread;
  } listener;
  // The listener writes through both pointers, so they are set before the signal is connected.
  listener.states = &states;
  listener.thread = &signalled_on;
  manager_->SignalVideoCaptureStateChange.connect(&listener, &Listener::On);

  VideoFormat format(640, 480, VideoFormat::FpsToInterval(30), FOURCC_I420);
  // Capturing needs Init, but listing a capturer's formats does not.
  EXPECT_FALSE(manager_->StartVideoCapture(&capturer, format));  // No Init.
  EXPECT_EQ(4u, manager_->GetSupportedFormats(&capturer).size());
  ASSERT_TRUE(manager_->Init());
  ASSERT_TRUE(manager_->StartVideoCapture(&capturer, format));
  // Delivered only when the main thread runs its queue.
  for (int i = 0; i < 500 && states.empty(); ++i)
    main_thread_.ProcessMessages(10);
  // The wait gives up after 500 rounds of 10 ms, about 5 seconds. Stopping here on an empty list
  // matters because back() below would be undefined.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(CS_RUNNING, states.back());
  EXPECT_EQ(&main_thread_, signalled_on);
  EXPECT_TRUE(manager_->capturing());
  ASSERT_TRUE(manager_->StopVideoCapture(&capturer, format));
  for (int i = 0; i < 500 && states.back() != CS_STOPPED; ++i)
    main_thread_.ProcessMessages(10);
  EXPECT_EQ(CS_STOPPED, states.back());
  EXPECT_FALSE(manager_->capturing());
}

TEST_F(ChannelManagerTest, DestructionDeletesTheEngineOnTheWorker) {
  ASSERT_TRUE(manager_->Init());
  // Both channels are left alive on purpose, so that the destructor has to take them down before
  // the engine goes.
  ASSERT_TRUE(manager_->CreateDataChannel(&session_, "data", true, DCT_RTP));
  ASSERT_TRUE(
      manager_->CreateVoiceChannel(&session_, "audio", true, AudioOptions()));
  int changes = 0;
  struct Counter : public sigslot::has_slots<> {
    void On() { ++*count; }
    int* count;
  } counter;
  counter.count = &changes;
  manager_->SignalDevicesChange.connect(&counter, &Counter::On);
  devices_->SetAudioInputDevices({"mic-c"});
  // The stub reports the change within the call, so no queue has to be pumped first.
  EXPECT_EQ(1, changes);
  manager_.reset();
  // The address was noted by the engine's own destructor, so it names the thread that really ran
  // the delete.
  EXPECT_EQ(worker_.get(), engine_destroyed_on_);
}

}  // namespace
}  // namespace cricket
