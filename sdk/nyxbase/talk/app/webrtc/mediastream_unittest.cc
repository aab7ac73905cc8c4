/*
 * Checks streams, tracks and the local audio source through their public calls. A CountingObserver
 * registered on a stream or track counts notifications, so a test can tell a call that changed
 * something from one that was refused or had no effect. Reference counts show who holds an object.
 * The source tests feed FakeConstraints to LocalAudioSource::Create and compare the whole option
 * set with an expected one.
 */
#include "talk/app/webrtc/mediastream.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/localaudiosource.h"
#include "talk/app/webrtc/videotrack.h"

namespace webrtc {
namespace {

class CountingObserver : public ObserverInterface {
 public:
  void OnChanged() override {
    // Counted before the hook runs, so a call in which the observer unregisters itself is still
    // included.
    ++calls;
    if (on_changed)
      on_changed();
  }
  int calls = 0;
  std::function<void()> on_changed;
};

TEST(MediaStreamTest, TracksOfOneKindAreUniqueByIdAndRemovedById) {
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s1");
  CountingObserver observer;
  stream->RegisterObserver(&observer);
  EXPECT_EQ("s1", stream->label());

  rtc::scoped_refptr<AudioTrack> a1 = AudioTrack::Create("t1", nullptr);
  rtc::scoped_refptr<AudioTrack> a1_twin = AudioTrack::Create("t1", nullptr);
  EXPECT_TRUE(stream->AddTrack(a1.get()));
  EXPECT_EQ(1, observer.calls);
  // A different object with id "t1" is refused, and the count staying at 1 shows that a refusal is
  // silent.
  EXPECT_FALSE(stream->AddTrack(a1_twin.get()));
  EXPECT_EQ(1, observer.calls);

  // A video track may share the id: the lists are separate.
  rtc::scoped_refptr<VideoTrack> v1 = VideoTrack::Create("t1", nullptr);
  EXPECT_TRUE(stream->AddTrack(v1.get()));
  EXPECT_EQ(2, observer.calls);
  EXPECT_EQ(v1.get(), stream->FindVideoTrack("t1").get());
  EXPECT_EQ(a1.get(), stream->FindAudioTrack("t1").get());
  EXPECT_EQ(nullptr, stream->FindAudioTrack("t2").get());

  // Another object with the id removes the track in the stream.
  EXPECT_TRUE(stream->RemoveTrack(a1_twin.get()));
  EXPECT_EQ(3, observer.calls);
  EXPECT_TRUE(stream->GetAudioTracks().empty());
  EXPECT_EQ(1u, stream->GetVideoTracks().size());
  // The audio list is empty by now, so removing a1 fails. The null below is cast to pick the audio
  // overload, since a bare nullptr fits both.
  EXPECT_FALSE(stream->RemoveTrack(a1.get()));
  EXPECT_FALSE(stream->RemoveTrack(static_cast<AudioTrackInterface*>(nullptr)));
  EXPECT_EQ(3, observer.calls);

  // The id is free again after the removal, and the lookup now yields the twin.
  EXPECT_TRUE(stream->AddTrack(a1_twin.get()));
  EXPECT_EQ(a1_twin.get(), stream->FindAudioTrack("t1").get());
}

TEST(MediaStreamTest, StreamHoldsItsTracksAlive) {
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s");
  rtc::scoped_refptr<AudioTrack> track = AudioTrack::Create("a", nullptr);
  stream->AddTrack(track.get());
  // One reference is the local variable's, the other the stream's; removal gives the second back.
  EXPECT_EQ(2, track->RefCount());
  stream->RemoveTrack(track.get());
  EXPECT_EQ(1, track->RefCount());
}

TEST(MediaStreamTest, ObserverMayUnregisterItselfWhileNotified) {
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s");
  CountingObserver first, second;
  // The hook changes the observer list while AddTrack is still notifying. The first observer must
  // get one of the two changes, and the second must miss neither.
  first.on_changed = [&]() { stream->UnregisterObserver(&first); };
  stream->RegisterObserver(&first);
  stream->RegisterObserver(&second);
  stream->AddTrack(AudioTrack::Create("a", nullptr).get());
  stream->AddTrack(AudioTrack::Create("b", nullptr).get());
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(2, second.calls);
}

TEST(MediaStreamTest, UnregisterRemovesOneEntryOfAStreamObserver) {
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s");
  CountingObserver observer;
  stream->RegisterObserver(&observer);
  stream->RegisterObserver(&observer);
  // Registering twice and unregistering once leaves one entry: one added track gives 1 call, where
  // two entries would give 2 and none 0.
  stream->UnregisterObserver(&observer);
  stream->AddTrack(AudioTrack::Create("a", nullptr).get());
  EXPECT_EQ(1, observer.calls);
}

TEST(AudioTrackTest, EnabledAndStateNotifyOnlyOnChange) {
  rtc::scoped_refptr<LocalAudioSource> source =
      LocalAudioSource::Create(LocalAudioSource::Options(), nullptr);
  rtc::scoped_refptr<AudioTrack> track = AudioTrack::Create("a", source.get());
  EXPECT_EQ(2, source->RefCount());
  CountingObserver observer;
  track->RegisterObserver(&observer);
  EXPECT_EQ("audio", track->GetKind());
  EXPECT_EQ(source.get(), track->GetSource());

  // A new track is enabled, so setting true again changes nothing and returns false.
  EXPECT_FALSE(track->SetEnabled(true));
  EXPECT_EQ(0, observer.calls);
  EXPECT_TRUE(track->SetEnabled(false));
  EXPECT_EQ(1, observer.calls);
  EXPECT_FALSE(track->IsEnabled());

  // SetState returns true even when the state is already kInitializing; only the count tells that
  // nothing was sent.
  EXPECT_TRUE(track->SetState(MediaStreamTrackInterface::kInitializing));
  EXPECT_EQ(1, observer.calls);
  EXPECT_TRUE(track->SetState(MediaStreamTrackInterface::kLive));
  EXPECT_EQ(2, observer.calls);
  EXPECT_EQ(MediaStreamTrackInterface::kLive, track->GetState());

  int level = 7;
  // The failed query must leave the caller's level as it was.
  EXPECT_FALSE(track->GetSignalLevel(&level));
  EXPECT_EQ(7, level);
  EXPECT_EQ(nullptr, track->GetAudioProcessor().get());
}

TEST(LocalAudioSourceTest, WithoutConstraintsIsLiveWithNothingSet) {
  rtc::scoped_refptr<LocalAudioSource> source =
      LocalAudioSource::Create(LocalAudioSource::Options(), nullptr);
  EXPECT_EQ(MediaSourceInterface::kLive, source->GetState());
  EXPECT_EQ(cricket::AudioOptions(), source->options());
}

TEST(LocalAudioSourceTest, EachKeySetsItsOption) {
  // A second copy of the pairs: a changed pairing in the source's table shows up here as a failed
  // case.
  typedef cricket::Settable<bool> cricket::AudioOptions::*Option;
  const struct {
    const char* key;
    Option option;
  } kCases[] = {
      {"googEchoCancellation", &cricket::AudioOptions::echo_cancellation},
      {"googEchoCancellation2", &cricket::AudioOptions::extended_filter_aec},
      {"googDAEchoCancellation", &cricket::AudioOptions::delay_agnostic_aec},
      {"googAutoGainControl", &cricket::AudioOptions::auto_gain_control},
      {"googAutoGainControl2", &cricket::AudioOptions::experimental_agc},
      {"googNoiseSuppression", &cricket::AudioOptions::noise_suppression},
      {"googNoiseSuppression2", &cricket::AudioOptions::experimental_ns},
      {"googHighpassFilter", &cricket::AudioOptions::highpass_filter},
      {"googTypingNoiseDetection", &cricket::AudioOptions::typing_detection},
      {"googAudioMirroring", &cricket::AudioOptions::stereo_swapping},
      {"audioDebugRecording", &cricket::AudioOptions::aec_dump},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    // Both words are tried, since "false" has to store an explicit false and not just leave the
    // option unset.
    for (const char* value : {"true", "false"}) {
      FakeConstraints constraints;
      constraints.AddOptional(c.key, value);
      rtc::scoped_refptr<LocalAudioSource> source =
          LocalAudioSource::Create(LocalAudioSource::Options(), &constraints);
      cricket::AudioOptions expected;
      (expected.*c.option).Set(std::string(value) == "true");
      EXPECT_EQ(expected, source->options()) << source->options().ToString();
    }
  }
}

TEST(LocalAudioSourceTest, MandatoryWinsAndBadValuesOrKeysAreIgnored) {
  FakeConstraints constraints;
  constraints.AddOptional("googEchoCancellation", "false");
  constraints.AddMandatory("googEchoCancellation", "true");
  // "1" and "yes" aren't boolean words, and the all-lowercase key fails the case-sensitive match,
  // so neither noise suppression nor the highpass filter gets set.
  constraints.AddOptional("googNoiseSuppression", "1");
  constraints.AddOptional("googHighpassFilter", "yes");
  constraints.AddOptional("googhighpassfilter", "true");
  // Leading blanks are skipped by the stream read, so this counts as false.
  constraints.AddMandatory("googTypingNoiseDetection", "  false");
  // A later optional entry of one key overwrites an earlier one.
  constraints.AddOptional("googAutoGainControl", "true");
  constraints.AddOptional("googAutoGainControl", "false");
  rtc::scoped_refptr<LocalAudioSource> source =
      LocalAudioSource::Create(LocalAudioSource::Options(), &constraints);
  cricket::AudioOptions expected;
  expected.echo_cancellation.Set(true);
  expected.typing_detection.Set(false);
  expected.auto_gain_control.Set(false);
  EXPECT_EQ(expected, source->options()) << source->options().ToString();
}

}  // namespace
}  // namespace webrtc
