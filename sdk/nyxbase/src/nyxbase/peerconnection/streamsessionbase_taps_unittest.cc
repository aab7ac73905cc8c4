/*
 * Drives the session's taps, mixer, recorder relays and audio options against a fake peer
 * connection. A test starts a tap, asks pc_ which sink was registered at the microphone, a remote
 * track or all playout, writes frames to that sink and looks at what the listener got. A single
 * tap delivers its block within the write, so its count can be checked at once; the mixer delivers
 * on its own clock, so its tests wait for blocks. Session members are read directly too, to show
 * that a refusal or a stop leaves no proxy, mixer or sink behind.
 */
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "src/nyxbase/peerconnection/testing/tap_session_test_base.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::RecordingAudioListener;

const MediaId kMyMic("me", "mic", MediaId::kAudio);
const MediaId kHisMic("u2", "mic2", MediaId::kAudio);
// 16 kHz mono in blocks of 160 samples, which is 10 ms; 256000 is 16000 samples of 16 bits a
// second.
const vexo::nyx::AudioCodecInst kMono16k(0, "L16", 16000, 160, 1, 256000);

// A 10 ms frame of |rate| and |channels| whose every sample is |value|.
void Fill(webrtc::AudioFrame* frame, int rate, int channels, int16_t value) {
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = static_cast<size_t>(rate / 100);
  for (size_t i = 0; i < frame->samples_per_channel_ * channels; ++i)
    frame->data_[i] = value;
}

// What the media stack does with a registered sink: feed it one frame.
void Feed(webrtc::MixerParticipant* sink, int16_t value, int rate = 16000) {
  // A failed ASSERT returns from this helper only, so the cast below never sees null but the
  // calling test goes on.
  ASSERT_TRUE(sink);
  webrtc::AudioFrame frame;
  Fill(&frame, rate, 1, value);
  dynamic_cast<webrtc::AudioFrameOutStream*>(sink)->Write(frame);
}

// |count| frames fed at once: more than an input that ran dry waits for.
void FeedRun(webrtc::MixerParticipant* sink,
             int16_t value,
             int rate = 16000,
             int count = 12) {
  // Twelve frames hold 120 ms of audio, though they are written without a pause.
  for (int i = 0; i < count; ++i)
    Feed(sink, value, rate);
}

// Whether a block whose middle sample lies within |tolerance| of |value|
// reaches |listener| within five seconds of the mixer's real clock.
bool HearsNear(RecordingAudioListener* listener, int value, int tolerance) {
  // WaitFor(seen + 1) waits for a block not yet looked at, and the inner loop then catches up with
  // those that came in meanwhile. One match is enough, so silence or a half-filled mix before it
  // does no harm; a timed-out wait ends the loop with false.
  for (size_t seen = 0; listener->WaitFor(seen + 1);) {
    const std::vector<RecordingAudioListener::Block> blocks =
        listener->blocks();
    for (; seen < blocks.size(); ++seen) {
      const std::vector<int16_t>& samples = blocks[seen].samples;
      // The size check guards index 100, which a 10 ms block at 16 kHz has, with its 160 samples.
      if (samples.size() > 100 && std::abs(samples[100] - value) <= tolerance)
        return true;
    }
  }
  return false;
}

class StreamSessionTapsTest : public testing::TapSessionTestBase {
 protected:
  RecordingAudioListener first_;
  RecordingAudioListener second_;
};

TEST_F(StreamSessionTapsTest, TapNameIsTakenUntilItsStop) {
  AddRemote(kHisMic, "u2mic");
  ASSERT_EQ(0, session_->startRemoteAudioFrameCallback(kHisMic, "u2", &first_,
                                                       kMono16k));
  webrtc::MixerParticipant* sink = pc_->remote_audio_sink("u2mic");
  rtc::LogCapture log(rtc::LS_ERROR);
  // The track is held too, but the name is checked first, hence 1015 and not 1009. The local start
  // shows that both kinds of tap share their names.
  EXPECT_EQ(1015, session_->startRemoteAudioFrameCallback(kHisMic, "u2",
                                                          &second_, kMono16k));
  EXPECT_EQ(1015, session_->startLocalAudioFrameCallback(kMyMic, "u2", &second_,
                                                         kMono16k));
  EXPECT_TRUE(log.Contains("Out Stream is already started. id = u2"))
      << log.Text();
  // The first tap keeps working.
  EXPECT_EQ(sink, pc_->remote_audio_sink("u2mic"));
  // One frame in gives one block out before Write returns, so no wait is needed.
  Feed(sink, 100);
  ASSERT_EQ(1u, first_.count());
  EXPECT_EQ(0u, second_.count());
  EXPECT_EQ("u2", first_.blocks()[0].name);

  EXPECT_EQ(0, session_->stopRemoteAudioFrameCallback(kHisMic, "u2"));
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxy("u2"));
  EXPECT_EQ(1015, session_->stopRemoteAudioFrameCallback(kHisMic, "u2"));
  EXPECT_EQ(1015, session_->stopLocalAudioFrameCallback("u2"));
  EXPECT_TRUE(log.Contains("Not found a started outstream . id = u2"));
}

TEST_F(StreamSessionTapsTest, RemoteTapWithoutSubscribedTrackTakesAllPlayout) {
  // Three ways to an empty track id: an audio id without a resource passes the validity check and
  // finds nothing, while the invalid id and the camera's id skip the lookup.
  struct Case {
    const char* name;
    MediaId id;
  } cases[] = {
      {"not subscribed", MediaId("u3", "mic3", MediaId::kAudio)},
      {"invalid", MediaId("", "", MediaId::kAudio)},
      {"a camera", MediaId("u2", "cam", MediaId::kVideo)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, session_->startRemoteAudioFrameCallback(
                     c.id, "userId2withoutMe", &first_, kMono16k));
    EXPECT_EQ(
        session_->m_audioDataListeners->getProxy("userId2withoutMe")->sink(),
        pc_->remote_audio_sink(""));
    // Each case reuses the name and the place, so this stop has to give both back.
    EXPECT_EQ(0,
              session_->stopRemoteAudioFrameCallback(c.id, "userId2withoutMe"));
    EXPECT_FALSE(pc_->remote_audio_sink(""));
  }
}

// The media stack feeds one sink per place: a second one is refused
// rather than left silent.
TEST_F(StreamSessionTapsTest, OccupiedPlaceIsRefused) {
  AddRemote(kHisMic, "u2mic");
  ASSERT_EQ(0, session_->startLocalAudioFrameCallback(kMyMic, "me", &first_,
                                                      kMono16k));
  // A new name at a held place gets 1009, and the proxy made for the check is taken out again.
  EXPECT_EQ(1009, session_->startLocalAudioFrameCallback(kMyMic, "me2",
                                                         &second_, kMono16k));
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxy("me2"));
  // The mixer needs the microphone's place as well, so one local tap is enough to keep it from
  // starting.
  EXPECT_EQ(1009,
            session_->startMixerAudioFrameCallback("all", &second_, kMono16k));
  EXPECT_FALSE(session_->m_audioMixer);

  ASSERT_EQ(0, session_->startRemoteAudioFrameCallback(kHisMic, "u2", &first_,
                                                       kMono16k));
  EXPECT_EQ(1009, session_->startRemoteAudioFrameCallback(kHisMic, "u2b",
                                                          &second_, kMono16k));
  webrtc::AudioFrame frame;
  // The recorders' relays meet the same places.
  auto other =
      session_->m_audioDataListeners->addProxy("x", kMono16k, &second_);
  // Proxy "x" only supplies a sink that holds no place; the relays look at the sink and not at
  // names.
  EXPECT_EQ(1009, session_->StartLocalWebrtcAudioFrameCallback(other->sink()));
  EXPECT_EQ(1009, session_->StartRemoteWebrtcAudioFrameCallback(kHisMic,
                                                                other->sink()));
  session_->m_audioDataListeners->removeProxy("x");

  // Stopped, the place is free again.
  EXPECT_EQ(0, session_->stopLocalAudioFrameCallback("me"));
  // "me2" was refused above and starts now, which also shows that the refusal did not keep its
  // name.
  EXPECT_EQ(0, session_->startLocalAudioFrameCallback(kMyMic, "me2", &second_,
                                                      kMono16k));
  Feed(pc_->local_audio_sink(), 7);
  EXPECT_EQ(1u, second_.count());
}

TEST_F(StreamSessionTapsTest, StoppingALocalTapLeavesOthersRegistered) {
  AddRemote(kHisMic, "u2mic");
  ASSERT_EQ(0, session_->startLocalAudioFrameCallback(kMyMic, "me", &first_,
                                                      kMono16k));
  ASSERT_EQ(0, session_->startRemoteAudioFrameCallback(kHisMic, "u2", &second_,
                                                       kMono16k));
  EXPECT_EQ(0, session_->stopLocalAudioFrameCallback("me"));
  EXPECT_FALSE(pc_->local_audio_sink());
  EXPECT_TRUE(pc_->remote_audio_sink("u2mic"));
  EXPECT_TRUE(session_->m_audioDataListeners->hasProxy("u2"));
}

TEST_F(StreamSessionTapsTest, MixerTapMixesLocalAndRemote) {
  ASSERT_EQ(0, session_->startMixerAudioFrameCallback("userId2allUser", &first_,
                                                      kMono16k));
  rtc::LogCapture log(rtc::LS_ERROR);
  // The new name does not help: a running mixer is refused before names or places matter.
  EXPECT_EQ(1015, session_->startMixerAudioFrameCallback("again", &second_,
                                                         kMono16k));
  EXPECT_TRUE(log.Contains("Audio Mixer already started!"));
  webrtc::MixerParticipant* local = pc_->local_audio_sink();
  webrtc::MixerParticipant* remote = pc_->remote_audio_sink("");
  ASSERT_TRUE(local);
  ASSERT_TRUE(remote);
  // The registered sinks are the mixer's own inputs, not a proxy's sink as for single taps.
  EXPECT_EQ(local, session_->m_audioMixer->getStream("Local"));
  EXPECT_EQ(remote, session_->m_audioMixer->getStream("Remote"));

  FeedRun(local, 1000);
  FeedRun(remote, 234, 48000);  // mixed at 48 kHz, then the tap's format
  // 1000 + 234 = 1234; the tolerance of 3 leaves room for rounding while rates are converted.
  EXPECT_TRUE(HearsNear(&first_, 1234, 3));
  RecordingAudioListener::Block block = first_.blocks()[0];
  EXPECT_EQ("userId2allUser", block.name);
  ASSERT_EQ(160u, block.samples.size());

  // Muted, the microphone's frames are mixed as silence.
  session_->m_audioMixer->muteStream("Local", true);
  FeedRun(local, 1000, 16000, 40);
  FeedRun(remote, 234, 48000, 40);
  EXPECT_TRUE(HearsNear(&first_, 234, 3));

  // Stopped under another name: the mixer still goes, a new start works.
  EXPECT_EQ(0, session_->stopMixerAudioFrameCallback("other name"));
  EXPECT_FALSE(pc_->local_audio_sink());
  EXPECT_FALSE(pc_->remote_audio_sink(""));
  EXPECT_FALSE(session_->m_audioMixer);
  EXPECT_EQ(1015, session_->stopMixerAudioFrameCallback("userId2allUser"));
  EXPECT_TRUE(log.Contains("Audio Mixer not started!"));
  EXPECT_EQ(0, session_->startMixerAudioFrameCallback("userId2allUser", &first_,
                                                      kMono16k));
}

// The mixed tap carries the mixer's running time: stamps 10 ms apart from
// the clock's time at the start, never 0 (which made the engine's PCM
// adapter start its own count again on every block).
TEST_F(StreamSessionTapsTest, MixerTapStampsRunTenMillisecondsApart) {
  ASSERT_EQ(0,
            session_->startMixerAudioFrameCallback("all", &first_, kMono16k));
  FeedRun(pc_->local_audio_sink(), 300);
  // Five blocks give at least four gaps to check, each 10 ms or 10,000,000 ns.
  ASSERT_TRUE(first_.WaitFor(5));
  const std::vector<RecordingAudioListener::Block> blocks = first_.blocks();
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_GT(blocks[i].timestampNs, 0);
    if (i > 0) {
      EXPECT_EQ(10000000, blocks[i].timestampNs - blocks[i - 1].timestampNs);
    }
  }
  EXPECT_EQ(0, session_->stopMixerAudioFrameCallback("all"));
}

TEST_F(StreamSessionTapsTest, MixerDoesNotWaitForASilentInput) {
  ASSERT_EQ(0,
            session_->startMixerAudioFrameCallback("all", &first_, kMono16k));
  webrtc::MixerParticipant* local = pc_->local_audio_sink();
  // The mix runs on its clock from the start: silence while nobody speaks.
  ASSERT_TRUE(first_.WaitFor(1));
  // Block 0 is read only after the wait, as none may exist before; sample 80 is the middle of its
  // 160.
  EXPECT_EQ(0, first_.blocks()[0].samples[80]);
  // No remote audio: the microphone is mixed alone.
  FeedRun(local, 300);
  session_->m_audioMixer->muteStream("nobody", true);  // unknown: nothing
  // Nothing is added to the 300, and the tolerance of 0 asks for exactly that value.
  EXPECT_TRUE(HearsNear(&first_, 300, 0));
}

TEST_F(StreamSessionTapsTest, LocalTapStopLeavesTheMixerWorking) {
  ASSERT_EQ(0,
            session_->startMixerAudioFrameCallback("all", &first_, kMono16k));
  // The microphone's place is the mixer's: a local tap is refused.
  EXPECT_EQ(1009, session_->startLocalAudioFrameCallback(kMyMic, "me", &second_,
                                                         kMono16k));
  // The refused start left no proxy named "me", so this stop returns before it reaches the
  // microphone's place and the mixer's input stays registered.
  EXPECT_EQ(1015, session_->stopLocalAudioFrameCallback("me"));
  Feed(pc_->local_audio_sink(), 50);
  Feed(pc_->remote_audio_sink(""), 50);
  EXPECT_TRUE(first_.WaitFor(1));
}

TEST_F(StreamSessionTapsTest, WithoutPeerConnectionTapsAreRefused) {
  // The connection is checked before a proxy or a mixer is made, which is why none is found
  // afterwards.
  session_->m_peerConnection = nullptr;
  EXPECT_EQ(1015, session_->startLocalAudioFrameCallback(kMyMic, "me", &first_,
                                                         kMono16k));
  EXPECT_EQ(1015, session_->startRemoteAudioFrameCallback(kHisMic, "u2",
                                                          &first_, kMono16k));
  EXPECT_EQ(1015,
            session_->startMixerAudioFrameCallback("all", &first_, kMono16k));
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxies());
  EXPECT_FALSE(session_->m_audioMixer);
}

TEST_F(StreamSessionTapsTest, CloseConnectStopsEveryTapAndTheMixer) {
  AddRemote(kHisMic, "u2mic");
  session_->startRemoteAudioFrameCallback(kHisMic, "u2", &first_, kMono16k);
  session_->startMixerAudioFrameCallback("all", &second_, kMono16k);
  // The close has to drop names, mixer, sinks and places together. The start after it returns 0
  // only with m_peerConnection still set, since a session without one gives 1015.
  session_->closeConnect();
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxies());
  EXPECT_FALSE(session_->m_audioMixer);
  EXPECT_FALSE(pc_->local_audio_sink());
  EXPECT_FALSE(pc_->remote_audio_sink(""));
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  // The places are free for the next connection.
  EXPECT_EQ(0,
            session_->startMixerAudioFrameCallback("all", &second_, kMono16k));
}

TEST_F(StreamSessionTapsTest, RecorderRelaysReturnWhatThePeerConnectionSays) {
  auto tap =
      session_->m_audioDataListeners->addProxy("rec", kMono16k, &first_);
  // Not yet added, the microphone has no track, and a relay gets 1011 where a named tap would take
  // all playout.
  EXPECT_EQ(1011, session_->StartRemoteWebrtcAudioFrameCallback(kHisMic,
                                                                tap->sink()));
  EXPECT_EQ(1011,
            session_->StopRemoteWebrtcAudioFrameCallback(kHisMic, tap->sink()));
  AddRemote(kHisMic, "u2mic");
  EXPECT_EQ(
      0, session_->StartRemoteWebrtcAudioFrameCallback(kHisMic, tap->sink()));
  EXPECT_EQ(tap->sink(), pc_->remote_audio_sink("u2mic"));
  EXPECT_EQ(0,
            session_->StopRemoteWebrtcAudioFrameCallback(kHisMic, tap->sink()));
  EXPECT_EQ(0, session_->StartLocalWebrtcAudioFrameCallback(tap->sink()));
  EXPECT_EQ(tap->sink(), pc_->local_audio_sink());
  EXPECT_EQ(0, session_->StopLocalWebrtcAudioFrameCallback(tap->sink()));
  EXPECT_FALSE(pc_->local_audio_sink());
  // A refusal of the peer connection reaches the recorder.
  EXPECT_EQ(-1, session_->StartLocalWebrtcAudioFrameCallback(nullptr));
  // Relays leave the proxy list alone, so the test removes the proxy it made.
  session_->m_audioDataListeners->removeProxy("rec");
}

// Counts the changes of a track.
class ChangeCounter : public webrtc::ObserverInterface {
 public:
  // One SetEnabled that changes the state is one call, so off and on count as 2.
  void OnChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(StreamSessionTapsTest, AudioOptionsTurnEnabledLocalTracksOffAndOn) {
  {
    rtc::LogCapture log(rtc::LS_INFO);
    // No stream is published yet: the call still succeeds, with no track to switch.
    EXPECT_EQ(0, session_->enableAudioOptions());
    EXPECT_TRUE(log.Contains("audioTracks:0")) << log.Text();
  }
  auto stream = webrtc::MediaStream::Create("me");
  // A null source makes enableAudioOptions() skip ReadOptions for these tracks; they are switched
  // all the same if enabled.
  auto on = webrtc::AudioTrack::Create("on", nullptr);
  auto off = webrtc::AudioTrack::Create("off", nullptr);
  // Turned off before the counters are registered, so that this change is not counted.
  off->SetEnabled(false);
  stream->AddTrack(on);
  stream->AddTrack(off);
  // The resource is made as a remote one and then marked local and published, so that
  // GetPubedStreams returns its stream.
  auto r = session_->m_resourceManager->CreateRemoteStreamResource(
      kMyMic, room_pdu::RoomResourceInfo());
  r->setLocal();
  r->setPubed();
  r->setStream(stream);
  ChangeCounter on_changes, off_changes;
  on->RegisterObserver(&on_changes);
  off->RegisterObserver(&off_changes);
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_EQ(0, session_->enableAudioOptions());
  EXPECT_TRUE(log.Contains("audioTracks:2")) << log.Text();
  EXPECT_EQ(2, on_changes.changes);
  EXPECT_TRUE(on->IsEnabled());
  EXPECT_EQ(0, off_changes.changes);
  EXPECT_FALSE(off->IsEnabled());
  // The counters are locals, so they have to leave the tracks before they go out of scope.
  on->UnregisterObserver(&on_changes);
  off->UnregisterObserver(&off_changes);
}

}  // namespace
}  // namespace rtcimp
