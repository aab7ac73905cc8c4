/*
 * Exercises the stream, track and source proxies from the test's thread while the real objects
 * live on a separate owner thread. Objects are made there through OnOwner, wrapped in proxies and
 * then used only through those. The tests check results, the thread on which observers are called,
 * and the release of proxies on a foreign thread.
 */
#include "talk/app/webrtc/mediastreamproxy.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/mediastreamtrackproxy.h"
#include "talk/app/webrtc/videosourceproxy.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

// Counts changes and the thread they were announced on.
class CountingObserver : public ObserverInterface {
 public:
  explicit CountingObserver(rtc::Thread* owner) : owner_(owner) {}
  void OnChanged() override {
    ++changes;
    if (!owner_->IsCurrent())
      ++off_owner;
  }
  // Atomic because the owner thread raises the counts and the test's thread reads them.
  std::atomic<int> changes{0};
  std::atomic<int> off_owner{0};

 private:
  rtc::Thread* const owner_;
};

class StreamProxyTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(owner_.Start()); }
  void TearDown() override { owner_.Stop(); }

  // Objects of the stream layer are made on their owner thread, as the
  // factory does.
  template <class T>
  T OnOwner(const std::function<T()>& make) {
    // Invoke waits for the result, so the object is complete before a proxy is built around it.
    return owner_.Invoke<T>(make);
  }

  rtc::Thread owner_;
};

TEST_F(StreamProxyTest, StreamAndTracksWorkThroughTheirProxies) {
  rtc::scoped_refptr<MediaStreamInterface> stream =
      MediaStreamProxy::Create(&owner_, OnOwner<rtc::scoped_refptr<MediaStream>>(
                                            [] { return MediaStream::Create("s1"); }));
  rtc::scoped_refptr<AudioTrackInterface> audio = AudioTrackProxy::Create(
      &owner_, OnOwner<rtc::scoped_refptr<AudioTrack>>(
                   [] { return AudioTrack::Create("a1", nullptr); }));
  rtc::scoped_refptr<VideoTrackInterface> video = VideoTrackProxy::Create(
      &owner_, OnOwner<rtc::scoped_refptr<VideoTrack>>(
                   [] { return VideoTrack::Create("v1", nullptr); }));

  EXPECT_EQ("s1", stream->label());
  EXPECT_TRUE(stream->AddTrack(audio));
  EXPECT_TRUE(stream->AddTrack(video));
  EXPECT_FALSE(stream->AddTrack(audio));  // already there

  AudioTrackVector tracks = stream->GetAudioTracks();
  ASSERT_EQ(1u, tracks.size());
  // The stream gives back the very proxy that was added, not the track behind it, so callers stay
  // on the proxied path.
  EXPECT_EQ(audio.get(), tracks[0].get());
  EXPECT_EQ(video.get(), stream->FindVideoTrack("v1").get());
  // Audio and video tracks are looked up separately; "v1" exists, but only as a video track.
  EXPECT_FALSE(stream->FindAudioTrack("v1"));
  EXPECT_EQ("audio", audio->GetKind());
  EXPECT_EQ("v1", video->GetId());

  CountingObserver track_observer(&owner_), stream_observer(&owner_);
  audio->RegisterObserver(&track_observer);
  stream->RegisterObserver(&stream_observer);
  EXPECT_TRUE(audio->SetEnabled(false));
  EXPECT_FALSE(audio->IsEnabled());
  // The one change the stream observer counts; disabling the audio track before it is not a change
  // of the stream.
  EXPECT_TRUE(stream->RemoveTrack(video));
  audio->UnregisterObserver(&track_observer);
  // Changes the flag again after unregistering, so the count of 1 below also shows that the
  // observer was let go.
  EXPECT_TRUE(audio->SetEnabled(true));
  stream->UnregisterObserver(&stream_observer);

  EXPECT_EQ(1, track_observer.changes.load());
  EXPECT_EQ(1, stream_observer.changes.load());
  // Changes are announced on the owner thread, where the objects live.
  EXPECT_EQ(0, track_observer.off_owner.load());
  EXPECT_EQ(0, stream_observer.off_owner.load());
}

TEST_F(StreamProxyTest, ProxiesReleasedOffTheOwnerLetTargetsDieThere) {
  rtc::scoped_refptr<MediaStreamInterface> stream =
      MediaStreamProxy::Create(&owner_, OnOwner<rtc::scoped_refptr<MediaStream>>(
                                            [] { return MediaStream::Create("s"); }));
  // A source proxy without a target must also survive creation and release.
  rtc::scoped_refptr<VideoSourceInterface> empty_source =
      VideoSourceProxy::Create(&owner_, nullptr);
  // The last references go on a thread that is neither the owner nor the test's own.
  std::thread([&] {
    stream = nullptr;
    empty_source = nullptr;
  }).join();
  EXPECT_FALSE(stream);
  // No work from the releases is left waiting in the owner's queue.
  EXPECT_TRUE(owner_.empty());
}

}  // namespace
}  // namespace webrtc
