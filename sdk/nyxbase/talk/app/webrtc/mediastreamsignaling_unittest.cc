/*
 * Feeds hand-built session descriptions, options and SCTP ids into a MediaStreamSignaling and
 * checks the events, track states, ids and log lines that result. A test lists Sections,
 * Description() turns them into an SDP object, and ApplyRemote() or ApplyLocal() passes it on;
 * observer_ records the callbacks as strings, which Take() returns and clears. Data channels come
 * either straight from the test or through FakeDataChannelFactory, which registers them with the
 * same signaling object. State builds up inside a test, so the order of the Apply, Attach and
 * Reserve calls is part of what is being checked.
 */
#include "talk/app/webrtc/mediastreamsignaling.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/mediastreamproxy.h"
#include "talk/app/webrtc/mediastreamtrackproxy.h"
#include "talk/app/webrtc/peeraudiosource.h"
#include "talk/app/webrtc/remotevideocapturer.h"
#include "talk/app/webrtc/sctputils.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakedataprovider.h"
#include "talk/app/webrtc/testing/fakestreamsignalingobserver.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// Expected observer events in call order. Lists of two or more are written as (Calls{...}) with
// extra parentheses, because the preprocessor would otherwise split the gtest macro's arguments at
// the commas inside the braces.
typedef std::vector<std::string> Calls;

// The label goes into sync_label, which is the stream's label for audio and video and the
// channel's label for RTP data. An ssrc of 0 means that no SSRC is added at all.
cricket::StreamParams Stream(const std::string& label,
                             const std::string& id,
                             uint32_t ssrc) {
  cricket::StreamParams params;
  params.sync_label = label;
  params.id = id;
  if (ssrc)
    params.add_ssrc(ssrc);
  return params;
}

// One media section of a description. The member defaults let a test write just {type, streams}
// and get an accepted, two-way RTP section; tests for direction, rejection or SCTP change the
// field afterwards.
struct Section {
  cricket::MediaType type;
  std::vector<cricket::StreamParams> streams;
  cricket::MediaContentDirection direction = cricket::MD_SENDRECV;
  bool rejected = false;
  // Decides how a data section is treated: with this default its streams become RTP data channels,
  // while "DTLS/SCTP" makes the stream list irrelevant to them.
  std::string protocol = "RTP/SAVPF";
};

// Builds one content per section, in the given order. The result is typed as an offer even when a
// test applies it as the local side, so the tests don't depend on the offer or answer type.
std::unique_ptr<SdpSessionDescription> Description(
    const std::vector<Section>& sections) {
  std::unique_ptr<cricket::SessionDescription> desc(
      new cricket::SessionDescription());
  for (const Section& section : sections) {
    cricket::MediaContentDescription* media = nullptr;
    const char* name = nullptr;
    switch (section.type) {
      case cricket::MEDIA_TYPE_AUDIO:
        media = new cricket::AudioContentDescription();
        name = "audio";
        break;
      case cricket::MEDIA_TYPE_VIDEO:
        media = new cricket::VideoContentDescription();
        name = "video";
        break;
      // Anything that is neither audio nor video becomes a data section, so media and name are set
      // on each path out of the switch.
      default:
        media = new cricket::DataContentDescription();
        name = "data";
        break;
    }
    media->set_direction(section.direction);
    media->set_protocol(section.protocol);
    for (const cricket::StreamParams& params : section.streams)
      media->AddStream(params);
    desc->AddContent(name, cricket::NS_JINGLE_RTP, section.rejected, media);
  }
  std::unique_ptr<SdpSessionDescription> jsep(
      new SdpSessionDescription(SessionDescriptionInterface::kOffer));
  // release() gives up the inner description to jsep. This has to be EXPECT_TRUE, since gtest's
  // ASSERT macros return without a value and can't be used in a function that returns one.
  EXPECT_TRUE(jsep->Initialize(desc.release(), "1", "1"));
  return jsep;
}

// Creates channels on the fake provider and registers them, as the
// session does.
class FakeDataChannelFactory : public DataChannelFactory {
 public:
  FakeDataChannelFactory(MediaStreamSignaling* signaling,
                         cricket::DataChannelType type)
      : signaling_(signaling), type_(type) {}

  // Stands in for the session: it records the config, creates the channel and registers it with
  // signaling_. The caller gets null if fail is set, if creation fails, or if signaling_ refuses
  // the registration, for example because the label is already in use.
  rtc::scoped_refptr<DataChannel> CreateDataChannel(
      const std::string& label,
      const DataChannelConfig* config) override {
    // Returns before anything is recorded, so a forced failure leaves configs as it was.
    if (fail)
      return nullptr;
    // A null config is stored as a default one. The channel is then created from configs.back(),
    // so what a test reads from configs is exactly what the channel was given.
    configs.push_back(config ? *config : DataChannelConfig());
    rtc::scoped_refptr<DataChannel> channel =
        DataChannel::Create(&provider, type_, label, configs.back());
    if (channel && !signaling_->RegisterDataChannel(channel.get()))
      return nullptr;
    return channel;
  }

  FakeDataProvider provider;
  // Grows by one for each call that isn't forced to fail, which lets a test prove that the factory
  // was not reached by checking that the size stayed the same.
  std::vector<DataChannelConfig> configs;
  // Can be switched on in the middle of a test to make later creations fail while earlier channels
  // stay registered.
  bool fail = false;

 private:
  MediaStreamSignaling* const signaling_;
  const cricket::DataChannelType type_;
};

class MediaStreamSignalingTest : public testing::Test {
 protected:
  MediaStreamSignalingTest()
      : signaling_(rtc::Thread::Current(), &observer_, &controller_) {}

  // The description is a temporary that is destroyed as soon as this statement ends, so whatever
  // signaling_ needs later it must have copied during the call.
  void ApplyRemote(const std::vector<Section>& sections) {
    signaling_.ApplyRemoteDescription(Description(sections).get());
  }
  void ApplyLocal(const std::vector<Section>& sections) {
    signaling_.ApplyLocalDescription(Description(sections).get());
  }
  // A local stream |label| with audio track |audio| and video track
  // |video| (none when empty).
  rtc::scoped_refptr<MediaStream> LocalStream(const std::string& label,
                                              const std::string& audio,
                                              const std::string& video) {
    rtc::scoped_refptr<MediaStream> stream = MediaStream::Create(label);
    // Empty names add no track, so LocalStream("s", "", "") is a stream with a label and nothing
    // else, enough for the duplicate label check.
    if (!audio.empty())
      stream->AddTrack(AudioTrack::Create(audio, nullptr).get());
    if (!video.empty())
      stream->AddTrack(VideoTrack::Create(video, nullptr).get());
    return stream;
  }
  // Registers an SCTP channel under a chosen id without going through a factory. An id of -1
  // registers it with no id yet, to be filled in by HandleDtlsRoleKnown(). The caller holds its
  // own reference, so it can still inspect the channel after signaling_ forgets it.
  rtc::scoped_refptr<DataChannel> SctpChannel(int id) {
    DataChannelConfig config;
    config.id = id;
    config.negotiated = true;
    config.openRole = DataChannelConfig::NoHandshake;
    rtc::scoped_refptr<DataChannel> channel =
        DataChannel::Create(&provider_, cricket::DCT_SCTP, "c", config);
    EXPECT_TRUE(signaling_.RegisterDataChannel(channel.get()));
    return channel;
  }

  FakeCaptureController controller_;
  FakeStreamSignalingObserver observer_;
  FakeDataProvider provider_;
  // Must stay the last member: its constructor takes the addresses of observer_ and controller_,
  // and members are built in declaration order and destroyed in reverse, so both outlive it.
  MediaStreamSignaling signaling_;
};

// Walks one options object through several calls, so each step also shows that the values left by
// the step before are overwritten.
TEST_F(MediaStreamSignalingTest, OfferOptionsFromLocalStreamsAndOptions) {
  cricket::MediaSessionOptions options;
  OfferAnswerOptions rtc_options;
  // 2 is out of range for this field, so the call must fail. receive_audio is set to false
  // beforehand so that a write made before the range check would show up.
  rtc_options.offerToReceiveAudio = 2;
  options.receive_audio = false;
  EXPECT_FALSE(signaling_.BuildOfferOptions(rtc_options, &options));
  EXPECT_FALSE(options.receive_audio);  // untouched

  // Nothing to send or receive: no media, so no bundle.
  rtc_options = OfferAnswerOptions();
  EXPECT_TRUE(signaling_.BuildOfferOptions(rtc_options, &options));
  EXPECT_FALSE(options.receive_audio);
  EXPECT_FALSE(options.receive_video);
  EXPECT_FALSE(options.bundle_enabled);
  // The data channel type is read from options as an input. SCTP data alone gives bundle something
  // to carry; the type is then put back so that the next checks rest on the attached stream.
  options.data_channel_type = cricket::DCT_SCTP;
  EXPECT_TRUE(signaling_.BuildOfferOptions(rtc_options, &options));
  EXPECT_TRUE(options.bundle_enabled);
  options.data_channel_type = cricket::DCT_NONE;

  // The local audio track is enough to turn receive_audio on, as offerToReceiveAudio was reset to
  // its default above. There is no local video track, so receive_video needs the explicit
  // offerToReceiveVideo = 1.
  ASSERT_TRUE(signaling_.AttachLocalStream(LocalStream("s", "a", "").get()));
  rtc_options.voiceActivityDetection = false;
  rtc_options.iceRestart = true;
  rtc_options.offerToReceiveVideo = 1;
  EXPECT_TRUE(signaling_.BuildOfferOptions(rtc_options, &options));
  EXPECT_TRUE(options.receive_audio);
  EXPECT_TRUE(options.receive_video);
  EXPECT_TRUE(options.bundle_enabled);
  EXPECT_FALSE(options.vad_enabled);
  EXPECT_TRUE(options.transport_options.ice_restart);
  ASSERT_EQ(1u, options.streams.size());
  EXPECT_EQ(cricket::MEDIA_TYPE_AUDIO, options.streams[0].type);
  EXPECT_EQ("a", options.streams[0].id);
  EXPECT_EQ("s", options.streams[0].sync_label);

  // An explicit 0 wins over the local audio track: audio is still sent but no longer received.
  // Turning useRtpMux off likewise drops bundle although there is media to carry.
  rtc_options.offerToReceiveAudio = 0;
  rtc_options.useRtpMux = false;
  EXPECT_TRUE(signaling_.BuildOfferOptions(rtc_options, &options));
  EXPECT_FALSE(options.receive_audio);
  EXPECT_FALSE(options.bundle_enabled);
  EXPECT_EQ(1u, options.streams.size());  // rebuilt, not appended
}

// An RTP data channel is offered as a send stream whose id and sync_label are both the channel's
// label, placed after the audio and video tracks. Closed channels are skipped even though they
// were registered.
TEST_F(MediaStreamSignalingTest, SendStreamsIncludeLiveRtpDataChannels) {
  FakeDataProvider provider;
  rtc::scoped_refptr<DataChannel> open =
      DataChannel::Create(&provider, cricket::DCT_RTP, "chat", {});
  rtc::scoped_refptr<DataChannel> closed =
      DataChannel::Create(&provider, cricket::DCT_RTP, "gone", {});
  ASSERT_TRUE(signaling_.RegisterDataChannel(open.get()));
  ASSERT_TRUE(signaling_.RegisterDataChannel(closed.get()));
  closed->Close();
  // Confirms the precondition, so that a wrong stream count below can't be blamed on a channel
  // that was still closing.
  ASSERT_EQ(DataChannel::kClosed, closed->state());
  ASSERT_TRUE(signaling_.AttachLocalStream(LocalStream("s", "a", "v").get()));

  cricket::MediaSessionOptions options;
  EXPECT_TRUE(signaling_.BuildOfferOptions(OfferAnswerOptions(), &options));
  // Audio "a", video "v" and data "chat" make 3; counting the closed "gone" would make 4.
  ASSERT_EQ(3u, options.streams.size());
  EXPECT_EQ(cricket::MEDIA_TYPE_VIDEO, options.streams[1].type);
  EXPECT_EQ(cricket::MEDIA_TYPE_DATA, options.streams[2].type);
  EXPECT_EQ("chat", options.streams[2].id);
  EXPECT_EQ("chat", options.streams[2].sync_label);
}

TEST_F(MediaStreamSignalingTest, AnswerOptionsFromConstraints) {
  // Each row gives the mandatory and optional constraints, whether the call succeeds, and then the
  // five expected flags. The row "mandatory beats optional" ends in true, true, false, true,
  // false, true: success, audio on, video off, bundle on, no ICE restart, VAD on.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> mandatory;
    std::vector<std::pair<std::string, std::string>> optional;
    bool ok;
    bool audio, video, bundle, ice_restart, vad;
  } kCases[] = {
      {"none", {}, {}, true, true, true, true, false, true},
      {"no audio", {{"OfferToReceiveAudio", "false"}}, {}, true, false, true,
       true, false, true},
      {"rtp mux off", {}, {{"googUseRtpMUX", "false"}}, true, true, true,
       false, false, true},
      {"restart and no vad",
       {{"IceRestart", "true"}},
       {{"VoiceActivityDetection", "false"}},
       true, true, true, true, true, false},
      {"mandatory beats optional",
       {{"OfferToReceiveVideo", "false"}},
       {{"OfferToReceiveVideo", "true"}},
       true, true, false, true, false, true},
      // A mandatory hit counts even when its value does not read.
      {"unreadable mandatory value", {{"OfferToReceiveVideo", "maybe"}}, {},
       true, true, true, true, false, true},
      {"unknown mandatory key", {{"DtlsSrtpKeyAgreement", "true"}}, {}, false,
       false, false, false, false, false},
      // Nothing to receive or send: bundle goes.
      {"nothing at all",
       {{"OfferToReceiveAudio", "false"}, {"OfferToReceiveVideo", "false"}},
       {},
       true, false, false, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Constraints and options are created anew for each row, so no row can pass on values left by
    // another.
    FakeConstraints constraints;
    for (const auto& kv : c.mandatory)
      constraints.AddMandatory(kv.first, kv.second);
    for (const auto& kv : c.optional)
      constraints.AddOptional(kv.first, kv.second);
    cricket::MediaSessionOptions options;
    ASSERT_EQ(c.ok, signaling_.BuildAnswerOptions(&constraints, &options));
    // After a refused call the flags are not compared, so the false values in such a row are just
    // fillers.
    if (!c.ok)
      continue;
    EXPECT_EQ(c.audio, options.receive_audio);
    EXPECT_EQ(c.video, options.receive_video);
    EXPECT_EQ(c.bundle, options.bundle_enabled);
    EXPECT_EQ(c.ice_restart, options.transport_options.ice_restart);
    EXPECT_EQ(c.vad, options.vad_enabled);
  }
  cricket::MediaSessionOptions options;
  // Null constraints are allowed and give the same receive and bundle defaults as the empty "none"
  // row.
  EXPECT_TRUE(signaling_.BuildAnswerOptions(nullptr, &options));
  EXPECT_TRUE(options.receive_audio && options.receive_video &&
              options.bundle_enabled);
}

// Follows one remote peer from sections without streams, through named streams, to nothing.
// signaling_ has to remember that named streams were seen, because the same stream-less
// description gives a default stream at the start and none at the end.
TEST_F(MediaStreamSignalingTest, DefaultStreamAppearsThenGivesWayToNamed) {
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {}}, {cricket::MEDIA_TYPE_VIDEO, {}}});
  // Added events read as stream label, track id, SSRC. Default tracks have SSRC 0 since none was
  // signalled, and the stream itself is announced after its tracks, when it is already filled.
  EXPECT_EQ((Calls{"RemoteAudioTrackAdded default defaulta0 0",
                   "RemoteVideoTrackAdded default defaultv0 0",
                   "RemoteStreamAdded default"}),
            observer_.Take());
  // Held by reference on purpose: the track is taken out of its stream further down, and its final
  // state is read after that.
  rtc::scoped_refptr<AudioTrackInterface> default_audio =
      signaling_.remote_streams()->FindAudioTrackById("defaulta0");
  ASSERT_NE(nullptr, default_audio.get());
  EXPECT_EQ(MediaStreamTrackInterface::kLive, default_audio->GetState());
  // Remote objects are proxies bound to the signalling thread, the audio
  // track over a remote audio source.
  ASSERT_NE(nullptr, dynamic_cast<AudioTrackProxy*>(default_audio.get()));
  EXPECT_EQ(rtc::Thread::Current(),
            static_cast<AudioTrackProxy*>(default_audio.get())->owner_thread());
  EXPECT_NE(nullptr, dynamic_cast<PeerAudioSource*>(default_audio->GetSource()));
  EXPECT_NE(nullptr, dynamic_cast<MediaStreamProxy*>(
                         signaling_.remote_streams()->at(0)));
  // The remote video track runs over a source of its own capturer.
  VideoTrackInterface* default_video =
      signaling_.remote_streams()->FindVideoTrackById("defaultv0");
  ASSERT_NE(nullptr, default_video->GetSource());
  EXPECT_NE(nullptr, dynamic_cast<RemoteVideoCapturer*>(
                         default_video->GetSource()->GetVideoCapturer()));
  EXPECT_EQ("start", controller_.ops().at(0));

  // Repeating it changes nothing.
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {}}, {cricket::MEDIA_TYPE_VIDEO, {}}});
  EXPECT_EQ(Calls{}, observer_.Take());

  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {Stream("s1", "a1", 1)}},
               {cricket::MEDIA_TYPE_VIDEO, {Stream("s1", "v1", 2)}}});
  // Audio is handled before video, and within each the old track goes before the new one arrives.
  // The new stream is announced before the emptied default stream is removed.
  EXPECT_EQ((Calls{"RemoteAudioTrackRemoved default defaulta0",
                   "RemoteAudioTrackAdded s1 a1 1",
                   "RemoteVideoTrackRemoved default defaultv0",
                   "RemoteVideoTrackAdded s1 v1 2", "RemoteStreamAdded s1",
                   "RemoteStreamRemoved default"}),
            observer_.Take());
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, default_audio->GetState());
  ASSERT_EQ(1u, signaling_.remote_streams()->count());
  EXPECT_EQ("s1", signaling_.remote_streams()->at(0)->label());
  // Indexes are checked: with one stream left, 1 is the first invalid index and throws instead of
  // returning null.
  EXPECT_THROW(signaling_.remote_streams()->at(1), std::out_of_range);

  // Same SSRC, new id: the old track goes, a new one comes.
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {Stream("s1", "a2", 1)}},
               {cricket::MEDIA_TYPE_VIDEO, {Stream("s1", "v1", 2)}}});
  EXPECT_EQ((Calls{"RemoteAudioTrackRemoved s1 a1",
                   "RemoteAudioTrackAdded s1 a2 1"}),
            observer_.Take());

  // Once named streams were seen, a stream-less section brings no default.
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {}},
               {cricket::MEDIA_TYPE_VIDEO, {Stream("s1", "v1", 2)}}});
  // Stream s1 stays because v1 is still in it. It is removed in the next step, when its last track
  // goes.
  EXPECT_EQ(Calls{"RemoteAudioTrackRemoved s1 a2"}, observer_.Take());
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {}}, {cricket::MEDIA_TYPE_VIDEO, {}}});
  EXPECT_EQ((Calls{"RemoteVideoTrackRemoved s1 v1", "RemoteStreamRemoved s1"}),
            observer_.Take());
  EXPECT_EQ(0u, signaling_.remote_streams()->count());
}

// Direction is seen from the peer that wrote the description. Its receive-only audio section sends
// nothing, so no default audio track is made, while its send-only video section does get one.
TEST_F(MediaStreamSignalingTest, ReceiveOnlySectionsWantNoDefaultTrack) {
  Section audio{cricket::MEDIA_TYPE_AUDIO, {}};
  audio.direction = cricket::MD_RECVONLY;
  Section video{cricket::MEDIA_TYPE_VIDEO, {}};
  video.direction = cricket::MD_SENDONLY;
  ApplyRemote({audio, video});
  EXPECT_EQ((Calls{"RemoteVideoTrackAdded default defaultv0 0",
                   "RemoteStreamAdded default"}),
            observer_.Take());
}

// A local track is reported once both halves are there, its entry in the local description and the
// attached stream that contains it, whichever comes first. The SSRCs in the events come from the
// description, since the stream objects carry none.
TEST_F(MediaStreamSignalingTest, LocalTracksFollowTheLocalDescription) {
  rtc::LogCapture log(rtc::LS_WARNING);
  rtc::scoped_refptr<MediaStream> stream = LocalStream("s", "a", "v");
  // Described before the stream is attached: reported on attach.
  ApplyLocal({{cricket::MEDIA_TYPE_AUDIO, {Stream("s", "a", 11)}},
              {cricket::MEDIA_TYPE_VIDEO, {Stream("s", "v", 22)}}});
  EXPECT_EQ(Calls{}, observer_.Take());
  EXPECT_TRUE(log.Contains(
      "An unknown local MediaStream with label s has been configured."));
  ASSERT_TRUE(signaling_.AttachLocalStream(stream.get()));
  EXPECT_EQ((Calls{"LocalAudioTrackAdded s a 11", "LocalVideoTrackAdded s v 22"}),
            observer_.Take());
  // A different stream object with the label "s" is refused: the label is what identifies a
  // stream, not the object. The refusal raises no event.
  EXPECT_FALSE(signaling_.AttachLocalStream(LocalStream("s", "", "").get()));
  EXPECT_EQ(Calls{}, observer_.Take());
  EXPECT_TRUE(log.Contains("MediaStream with label salready exist."));

  // A second track described for an attached stream without it.
  ApplyLocal({{cricket::MEDIA_TYPE_AUDIO,
               {Stream("s", "a", 11), Stream("s", "x", 33)}},
              {cricket::MEDIA_TYPE_VIDEO, {Stream("s", "v", 22)}}});
  EXPECT_EQ(Calls{}, observer_.Take());
  EXPECT_TRUE(log.Contains(
      "An unknown local AudioTrack with id , x has been configured."));

  // Only tracks that are in the stream are reported, so "x", which was described but never part of
  // it, is absent here. Tracks go first and the stream last.
  signaling_.DetachLocalStream(stream.get());
  EXPECT_EQ((Calls{"LocalAudioTrackRemoved s a 11", "LocalVideoTrackRemoved s v",
                   "LocalStreamRemoved s"}),
            observer_.Take());
  EXPECT_EQ(0u, signaling_.local_streams()->count());

  // The stream is gone, so the description dropping its tracks reports
  // them by label.
  ApplyLocal({{cricket::MEDIA_TYPE_AUDIO, {}}, {cricket::MEDIA_TYPE_VIDEO, {}}});
  // With no stream object left to pass along, removal is reported by label. "x" with SSRC 33 shows
  // up too, although it was never announced as added, because the description had listed it.
  EXPECT_EQ((Calls{"LocalAudioTrackRemovedByLabel s a 11",
                   "LocalAudioTrackRemovedByLabel s x 33",
                   "LocalVideoTrackRemovedByLabel s v"}),
            observer_.Take());
}

// The track id and SSRC 11 stay the same and just the stream label changes from s to t. That must
// count as a different track: a removal from s followed by an addition to t.
TEST_F(MediaStreamSignalingTest, LocalTrackMovingToAnotherSsrcOrStream) {
  ASSERT_TRUE(signaling_.AttachLocalStream(LocalStream("s", "a", "").get()));
  ASSERT_TRUE(signaling_.AttachLocalStream(LocalStream("t", "a", "").get()));
  ApplyLocal({{cricket::MEDIA_TYPE_AUDIO, {Stream("s", "a", 11)}}});
  ApplyLocal({{cricket::MEDIA_TYPE_AUDIO, {Stream("t", "a", 11)}}});
  EXPECT_EQ((Calls{"LocalAudioTrackAdded s a 11",
                   "LocalAudioTrackRemoved s a 11",
                   "LocalAudioTrackAdded t a 11"}),
            observer_.Take());
}

TEST_F(MediaStreamSignalingTest, RejectedLocalSectionEndsRemoteTracks) {
  ApplyRemote({{cricket::MEDIA_TYPE_AUDIO, {Stream("s1", "a1", 1)}},
               {cricket::MEDIA_TYPE_VIDEO, {Stream("s1", "v1", 2)}}});
  // Drains the events of the setup, so the final check sees just what the local description
  // caused.
  observer_.Take();
  Section audio{cricket::MEDIA_TYPE_AUDIO, {}};
  // Rejecting the section locally ends the matching remote track but doesn't take it out of its
  // stream, so "a1" can still be looked up and there is no removal event. The accepted video
  // section leaves "v1" live.
  audio.rejected = true;
  ApplyLocal({audio, {cricket::MEDIA_TYPE_VIDEO, {}}});
  MediaStreamList* remote = signaling_.remote_streams();
  EXPECT_EQ(MediaStreamTrackInterface::kEnded,
            remote->FindAudioTrackById("a1")->GetState());
  EXPECT_EQ(MediaStreamTrackInterface::kLive,
            remote->FindVideoTrackById("v1")->GetState());
  EXPECT_EQ(Calls{}, observer_.Take());  // ended, still in place
}

// RTP data channels are found by label, taken from the stream's sync_label. The same remote
// section is applied without and then with a factory: first it only logs a warning, then it
// creates the channel.
TEST_F(MediaStreamSignalingTest, RtpDataChannelsByLabel) {
  rtc::LogCapture log(rtc::LS_WARNING);
  // The sync_label is empty, so the SSRC written as text becomes the label and the channel is
  // later found as "1234".
  Section data{cricket::MEDIA_TYPE_DATA, {Stream("", "d", 1234)}};
  data.protocol = "RTP/SAVPF";
  ApplyRemote({data});
  EXPECT_TRUE(log.Contains("Remote peer requested a DataChannel but "
                           "DataChannels are not supported."));
  EXPECT_EQ(Calls{}, observer_.Take());

  FakeDataChannelFactory factory(&signaling_, cricket::DCT_RTP);
  signaling_.SetDataChannelFactory(&factory);
  ApplyRemote({data});
  EXPECT_EQ(Calls{"DataChannelAdded 1234"}, observer_.Take());
  DataChannel* remote = signaling_.FindRtpDataChannel("1234");
  ASSERT_NE(nullptr, remote);
  EXPECT_EQ(1234u, remote->receive_ssrc());
  EXPECT_TRUE(signaling_.HasAnyDataChannel());
  EXPECT_FALSE(signaling_.RegisterDataChannel(remote));
  EXPECT_TRUE(log.Contains("DataChannel with label 1234 already exists."));

  // Local: the channel's send SSRC comes from the local description.
  Section local{cricket::MEDIA_TYPE_DATA, {Stream("1234", "d", 99)}};
  ApplyLocal({local});
  EXPECT_EQ(99u, remote->send_ssrc());

  // SCTP sections are not RTP data: nothing happens.
  Section sctp{cricket::MEDIA_TYPE_DATA, {Stream("x", "x", 5)}};
  sctp.protocol = "DTLS/SCTP";
  ApplyRemote({sctp});
  EXPECT_EQ(Calls{}, observer_.Take());
  EXPECT_EQ(nullptr, signaling_.FindRtpDataChannel("x"));

  factory.fail = true;
  ApplyRemote({{cricket::MEDIA_TYPE_DATA, {Stream("other", "o", 7)}}});
  EXPECT_TRUE(log.Contains(
      "Remote peer requested a DataChannel butCreateDataChannel failed."));
}

TEST_F(MediaStreamSignalingTest, RtpDataChannelLeftOutByThePeerIsClosed) {
  FakeDataChannelFactory factory(&signaling_, cricket::DCT_RTP);
  signaling_.SetDataChannelFactory(&factory);
  ApplyRemote({{cricket::MEDIA_TYPE_DATA, {Stream("chat", "c", 5)}}});
  // Keeps a reference of its own, because signaling_ drops the channel once the peer's description
  // no longer lists it and the state is read after that.
  rtc::scoped_refptr<DataChannel> channel =
      signaling_.FindRtpDataChannel("chat");
  ASSERT_NE(nullptr, channel.get());
  ApplyRemote({{cricket::MEDIA_TYPE_DATA, {}}});
  EXPECT_EQ(DataChannel::kClosed, channel->state());
  EXPECT_EQ(nullptr, signaling_.FindRtpDataChannel("chat"));
  EXPECT_FALSE(signaling_.HasAnyDataChannel());
}

// Role 0 hands out even ids and role 1 odd ones, each time the lowest that is free. Reserving
// already claims the id, even before a channel is registered under it, and ForgetSctpChannel()
// gives it back.
TEST_F(MediaStreamSignalingTest, SctpIdsFollowTheDtlsRole) {
  int sid = -1;
  ASSERT_TRUE(signaling_.ReserveSid(0, &sid));
  EXPECT_EQ(0, sid);
  rtc::scoped_refptr<DataChannel> c0 = SctpChannel(0);
  ASSERT_TRUE(signaling_.ReserveSid(0, &sid));
  EXPECT_EQ(2, sid);
  rtc::scoped_refptr<DataChannel> c2 = SctpChannel(2);
  signaling_.ForgetSctpChannel(0);
  // Id 0 was just forgotten, so it is offered again ahead of 4. No channel is registered for it
  // this time, yet the next call moves on, which shows that the reservation alone holds it.
  ASSERT_TRUE(signaling_.ReserveSid(0, &sid));
  EXPECT_EQ(0, sid);
  // 2 is taken, so the client goes on at 4.
  ASSERT_TRUE(signaling_.ReserveSid(0, &sid));
  EXPECT_EQ(4, sid);

  // The odd ids are unaffected by the even ones in use. Getting 3 after 1, with no channel made in
  // between, again rests on the reservation.
  ASSERT_TRUE(signaling_.ReserveSid(1, &sid));
  EXPECT_EQ(1, sid);
  ASSERT_TRUE(signaling_.ReserveSid(1, &sid));
  EXPECT_EQ(3, sid);

  // Valid ids run from 0 to 1023, so -1 and 1024 are reported as not free, the same answer as for
  // id 2, which c2 holds.
  EXPECT_FALSE(signaling_.IsSidFree(-1));
  EXPECT_FALSE(signaling_.IsSidFree(1024));
  EXPECT_FALSE(signaling_.IsSidFree(2));
  EXPECT_TRUE(signaling_.IsSidFree(1023));
}

TEST_F(MediaStreamSignalingTest, ServerRunsOutAbove1019WhenTheTopIdsAreTaken) {
  rtc::scoped_refptr<DataChannel> c1021 = SctpChannel(1021);
  rtc::scoped_refptr<DataChannel> c1023 = SctpChannel(1023);
  int sid = -1;
  // Claims 1, 3, 5 and so on up to 1019, which takes 510 calls. A refusal before that fails the
  // ASSERT and leaves the test, so the loop can't spin on an unchanged sid.
  do {
    ASSERT_TRUE(signaling_.ReserveSid(1, &sid));
  } while (sid < 1019);
  EXPECT_EQ(1019, sid);
  // With 1021 and 1023 held by channels no odd id is left. Asking twice shows that a failed call
  // doesn't disturb the next one.
  EXPECT_FALSE(signaling_.ReserveSid(1, &sid));
  EXPECT_FALSE(signaling_.ReserveSid(1, &sid));
  // Freeing 1021 makes it the next one.
  signaling_.ForgetSctpChannel(1021);
  ASSERT_TRUE(signaling_.ReserveSid(1, &sid));
  EXPECT_EQ(1021, sid);
}

TEST_F(MediaStreamSignalingTest, DtlsRoleAssignsIdsToWaitingChannels) {
  rtc::LogCapture log(rtc::LS_ERROR);
  rtc::scoped_refptr<DataChannel> waiting_a = SctpChannel(-1);
  rtc::scoped_refptr<DataChannel> fixed = SctpChannel(1);
  rtc::scoped_refptr<DataChannel> waiting_b = SctpChannel(-1);
  // Role 1 means odd ids. Id 1 belongs to the fixed channel, so the waiting ones get 3 and then 5
  // in the order they were registered, and the fixed id is left alone.
  signaling_.HandleDtlsRoleKnown(1);
  EXPECT_EQ(3, waiting_a->id());
  EXPECT_EQ(1, fixed->id());
  EXPECT_EQ(5, waiting_b->id());
  EXPECT_FALSE(log.Contains("Failed to allocate SCTP sid."));
}

TEST_F(MediaStreamSignalingTest, RemoteOpenCreatesAnAckingChannelOnAFreeId) {
  rtc::LogCapture log(rtc::LS_WARNING);
  DataChannelConfig open_config;
  open_config.protocol = "chat";
  rtc::Buffer open;
  ASSERT_TRUE(EncodeOpen("room", open_config, &open));
  cricket::ReceiveDataParams params;
  // For SCTP data the ssrc field carries the stream id, which is why 6 comes back as the id in the
  // created config and in the log text.
  params.ssrc = 6;

  EXPECT_FALSE(signaling_.AcceptRemoteOpen(params, open));
  EXPECT_TRUE(log.Contains("Remote peer requested a DataChannel but "
                           "DataChannels are not supported."));

  FakeDataChannelFactory factory(&signaling_, cricket::DCT_SCTP);
  signaling_.SetDataChannelFactory(&factory);
  // The message must be parsed before the factory is asked for anything, so a parse failure leaves
  // factory.configs empty.
  const uint8_t garbage[] = {0x03, 0x00};
  EXPECT_FALSE(signaling_.AcceptRemoteOpen(params, rtc::Buffer(garbage, 2)));
  EXPECT_TRUE(log.Contains("Failed to parse the OPEN message for sid 6"));
  EXPECT_TRUE(factory.configs.empty());

  ASSERT_TRUE(signaling_.AcceptRemoteOpen(params, open));
  EXPECT_EQ(Calls{"DataChannelAdded room"}, observer_.Take());
  ASSERT_EQ(1u, factory.configs.size());
  EXPECT_EQ(6, factory.configs[0].id);
  EXPECT_EQ("chat", factory.configs[0].protocol);
  // The role is set by the receiving side and not taken from the sender's config: whoever gets the
  // OPEN is the one to acknowledge it.
  EXPECT_EQ(DataChannelConfig::Acker, factory.configs[0].openRole);
  EXPECT_FALSE(signaling_.IsSidFree(6));

  // A second OPEN on the stream in use makes no second channel.
  EXPECT_FALSE(signaling_.AcceptRemoteOpen(params, open));
  EXPECT_EQ(1u, factory.configs.size());
  EXPECT_EQ(1u, signaling_.sctp_data_channel_count());

  rtc::LogCapture errors(rtc::LS_ERROR);
  factory.fail = true;
  // Needs an id that isn't in use. With 6 the call would be refused before it reached the factory,
  // and the creation failure would never be exercised.
  params.ssrc = 8;
  EXPECT_FALSE(signaling_.AcceptRemoteOpen(params, open));
  EXPECT_TRUE(
      errors.Contains("Failed to create DataChannel from the OPEN message."));
  EXPECT_EQ(Calls{}, observer_.Take());
}

// The lookup is by stream id. Closing an unknown id, 5 here, logs a warning and leaves the channel
// on 4 untouched.
TEST_F(MediaStreamSignalingTest, RemoteSidClosedClosesThatChannel) {
  rtc::LogCapture log(rtc::LS_WARNING);
  rtc::scoped_refptr<DataChannel> channel = SctpChannel(4);
  signaling_.HandleRemoteSidClosed(5);
  EXPECT_TRUE(log.Contains("Unexpected sid 5 of the remotely closed "
                           "DataChannel."));
  EXPECT_NE(DataChannel::kClosing, channel->state());
  signaling_.HandleRemoteSidClosed(4);
  // Accepts kClosing or any later state, so the test holds whether or not the close finishes
  // within the call. It relies on the order of the state values.
  EXPECT_GE(channel->state(), DataChannel::kClosing);
}

// Writes "<name> <state>" to a shared log whenever the watched object
// changes.
class OrderObserver : public ObserverInterface, public ChannelEventObserver {
 public:
  // The log is borrowed, not owned, and is shared by several observers, so it must outlive them
  // all.
  OrderObserver(std::vector<std::string>* log, const std::string& name)
      : log_(log), name_(name) {}
  // Tracks notify through OnChanged() and data channels through OnStateChanged(). Both append just
  // the name, which puts the two kinds of object into one comparable sequence.
  void OnChanged() override { log_->push_back(name_); }
  void OnStateChanged() override { log_->push_back(name_); }
  void OnDataMessage(const DataMessage&) override {}

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The video section is listed before audio on purpose: seeing audio end first then shows that
// Shutdown() uses its own order and not that of the description.
TEST_F(MediaStreamSignalingTest, ShutdownEndsAudioThenVideoThenData) {
  FakeDataChannelFactory factory(&signaling_, cricket::DCT_RTP);
  signaling_.SetDataChannelFactory(&factory);
  ApplyRemote({{cricket::MEDIA_TYPE_VIDEO, {Stream("s", "v", 2)}},
               {cricket::MEDIA_TYPE_AUDIO, {Stream("s", "a", 1)}},
               {cricket::MEDIA_TYPE_DATA, {Stream("chat", "c", 5)}}});
  // The observers are attached after the description is applied, so the log starts with the
  // changes made by Shutdown().
  std::vector<std::string> order;
  OrderObserver audio(&order, "audio"), video(&order, "video"),
      data(&order, "data");
  MediaStreamList* remote = signaling_.remote_streams();
  remote->FindAudioTrackById("a")->RegisterObserver(&audio);
  remote->FindVideoTrackById("v")->RegisterObserver(&video);
  rtc::scoped_refptr<DataChannel> channel =
      signaling_.FindRtpDataChannel("chat");
  channel->SetObserver(&data);

  signaling_.Shutdown();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ("audio", order[0]);
  // Guards the two index reads that follow. More than three entries are allowed, since an object
  // may notify more than once, but the first three must be one of each kind.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ("video", order[1]);
  EXPECT_EQ("data", order[2]);
  // Shutdown treats the two kinds differently: remote tracks are ended yet can still be found in
  // their stream, while data channels are also dropped from the lookup.
  EXPECT_EQ(MediaStreamTrackInterface::kEnded,
            remote->FindAudioTrackById("a")->GetState());
  EXPECT_FALSE(signaling_.HasAnyDataChannel());
  EXPECT_EQ(nullptr, signaling_.FindRtpDataChannel("chat"));
  // The observer is a local of this test, so the channel is made to let go of the pointer before
  // the locals are destroyed.
  channel->ClearObserver();
}

}  // namespace
}  // namespace webrtc
