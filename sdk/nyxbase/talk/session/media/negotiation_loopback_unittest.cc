// Two sides, each a channel manager over the fake engines and a description
// factory over that manager: the offer and answer the factories make key
// the channels the managers make, and media crosses in-memory transports
// SRTP-protected with the negotiated suites; a re-offer then adds data.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "talk/session/media/testing/content_exchange.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;
using testing::PairedTransportChannel;

// Builds a 60-byte packet: the fixed 12-byte RTP header and 48 bytes of payload. The leading 0x80
// means version 2 with no padding, extension or contributing sources, so the payload starts at
// byte 12, where the test splits its packets. Sequence number and SSRC are big-endian, and the
// timestamp stays zero.
std::string RtpPacket(int pt, uint16_t seq, uint32_t ssrc) {
  std::string p(60, '\0');
  p[0] = static_cast<char>(0x80);
  // The marker bit stays clear for a pt below 128. The 100, 101 and 111 used here also lie outside
  // 64..95, the range the RTCP mux filter takes for RTCP.
  p[1] = static_cast<char>(pt);
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[9] = static_cast<char>(ssrc >> 16);
  p[10] = static_cast<char>(ssrc >> 8);
  p[11] = static_cast<char>(ssrc);
  // The payload varies from byte to byte (84, 91, 98 and on, modulo 256), so a shifted or cut
  // payload fails the equality checks.
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i * 7);
  return p;
}

// One end of the call. Member order matters: the manager is built from the engine and the session,
// and the factory keeps pointers to the manager and tdf, so it is declared last and destroyed
// first.
struct Side {
  explicit Side(rtc::Thread* thread)
      : engine(new FakeMediaEngine()),
        session(thread, thread),
        manager(engine,
                new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)),
                new StubDeviceManager(), thread) {
    // A constructor cannot use the fatal ASSERT macros, so a failed Init is reported but the test
    // runs on.
    EXPECT_TRUE(manager.Init());
    factory.reset(new MediaSessionDescriptionFactory(&manager, &tdf));
    // Set before the first description is made, so that offer and answer carry the SDES keys the
    // test relies on.
    factory->set_secure(SEC_ENABLED);
  }

  FakeMediaEngine* engine;  // Owned by the manager.
  // Outlives the manager: its channels hand their transports back to it.
  ChannelSession session;
  ChannelManager manager;
  TransportDescriptionFactory tdf;
  std::unique_ptr<MediaSessionDescriptionFactory> factory;
};

using testing::ApplyContents;
using testing::Media;

// Joins the transports both sides hold for one content. Component 1 must already exist on both, so
// the channels are created first; component 2 is joined only if both sides have it.
void Connect(Side* a, Side* b, const std::string& name) {
  PairedTransportChannel::Connect(a->session.paired(name, 1),
                                  b->session.paired(name, 1));
  // Writable is signalled after the pair is joined, so a packet sent in reaction already has a far
  // end.
  a->session.paired(name, 1)->SetWritable(true);
  b->session.paired(name, 1)->SetWritable(true);
  // RTCP is muxed once answered; its own channel still connects.
  if (a->session.paired(name, 2) && b->session.paired(name, 2)) {
    PairedTransportChannel::Connect(a->session.paired(name, 2),
                                    b->session.paired(name, 2));
    a->session.paired(name, 2)->SetWritable(true);
    b->session.paired(name, 2)->SetWritable(true);
  }
}

TEST(NegotiationLoopbackTest, NegotiatedSdesKeysCarryMediaThenDataIsAdded) {
  rtc::Thread thread;
  // Both sides use this one thread, and the test runs its queued messages itself with
  // ProcessMessages. It is declared before the sides so that it outlives them.
  rtc::ScopedCurrentThread current(&thread);
  Side caller(&thread);
  Side callee(&thread);

  MediaSessionOptions caller_options;
  caller_options.receive_video = true;
  caller_options.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "caller");
  caller_options.AddSendStream(MEDIA_TYPE_VIDEO, "cam", "caller");
  MediaSessionOptions callee_options;
  callee_options.receive_video = true;
  callee_options.AddSendStream(MEDIA_TYPE_AUDIO, "far-mic", "callee");
  callee_options.AddSendStream(MEDIA_TYPE_VIDEO, "far-cam", "callee");

  // There is no earlier description to build on, hence the null; the re-offer further down passes
  // this offer instead.
  std::unique_ptr<SessionDescription> offer(
      caller.factory->CreateOffer(caller_options, nullptr));
  ASSERT_TRUE(offer);
  std::unique_ptr<SessionDescription> answer(
      callee.factory->CreateAnswer(offer.get(), callee_options, nullptr));
  ASSERT_TRUE(answer);

  VoiceChannel* voice1 = caller.manager.CreateVoiceChannel(
      &caller.session, CN_AUDIO, true, AudioOptions());
  // The video channel takes the voice channel of its side, so voice has to be created first.
  VideoChannel* video1 = caller.manager.CreateVideoChannel(
      &caller.session, CN_VIDEO, true, VideoOptions(), voice1);
  VoiceChannel* voice2 = callee.manager.CreateVoiceChannel(
      &callee.session, CN_AUDIO, true, AudioOptions());
  VideoChannel* video2 = callee.manager.CreateVideoChannel(
      &callee.session, CN_VIDEO, true, VideoOptions(), voice2);
  ASSERT_TRUE(voice1 && video1 && voice2 && video2);
  Connect(&caller, &callee, CN_AUDIO);
  Connect(&caller, &callee, CN_VIDEO);
  ApplyContents(voice1, voice2, offer.get(), answer.get(), CN_AUDIO);
  ApplyContents(video1, video2, offer.get(), answer.get(), CN_VIDEO);
  // The casts give the list one element type; the pointers are of two different classes.
  for (BaseChannel* channel : {static_cast<BaseChannel*>(voice1),
                               static_cast<BaseChannel*>(voice2),
                               static_cast<BaseChannel*>(video1),
                               static_cast<BaseChannel*>(video2)}) {
    channel->Enable(true);
    EXPECT_TRUE(channel->secure()) << channel->content_name();
  }

  // Audio answered SHA1_32 (4-byte tag), video SHA1_80 (10 bytes).
  const uint32_t audio_ssrc = Media(offer.get(), CN_AUDIO)->streams()[0].first_ssrc();
  // The caller is the sender in the media checks, so both SSRCs are read from the offer, not the
  // answer.
  const uint32_t video_ssrc = Media(offer.get(), CN_VIDEO)->streams()[0].first_ssrc();
  // Each engine has made a single channel of each kind so far, so index 0 is the one created
  // above.
  FakeVoiceMediaChannel* voice_media1 = caller.engine->voice()->channels()[0];
  FakeVoiceMediaChannel* voice_media2 = callee.engine->voice()->channels()[0];
  FakeVideoMediaChannel* video_media1 = caller.engine->video()->channels()[0];
  FakeVideoMediaChannel* video_media2 = callee.engine->video()->channels()[0];
  const std::string audio_packet = RtpPacket(111, 1, audio_ssrc);
  ASSERT_TRUE(voice_media1->SendRtp(audio_packet.data(), audio_packet.size()));
  // Runs what is queued without waiting for more, so the packet has crossed before the checks look
  // for it.
  thread.ProcessMessages(0);
  const std::string& audio_wire = caller.session.paired(CN_AUDIO, 1)->sent().back();
  EXPECT_EQ(audio_packet.size() + 4, audio_wire.size());
  // SRTP leaves the header in the clear and appends its tag, so only the 48 payload bytes, 12 to
  // 59, are compared; they must differ once encrypted.
  EXPECT_NE(audio_packet.substr(12), audio_wire.substr(12, audio_packet.size() - 12));
  ASSERT_EQ(1u, voice_media2->rtp_packets().size());
  // Equality with the original shows that the callee removed the tag and decrypted with the key
  // negotiated for this direction.
  EXPECT_EQ(audio_packet, voice_media2->rtp_packets()[0]);

  const std::string video_packet = RtpPacket(100, 1, video_ssrc);
  ASSERT_TRUE(video_media1->SendRtp(video_packet.data(), video_packet.size()));
  thread.ProcessMessages(0);
  // 60 bytes become 70 here against 64 for audio, so each content uses its own negotiated suite.
  EXPECT_EQ(video_packet.size() + 10,
            caller.session.paired(CN_VIDEO, 1)->sent().back().size());
  ASSERT_EQ(1u, video_media2->rtp_packets().size());
  EXPECT_EQ(video_packet, video_media2->rtp_packets()[0]);

  // The re-offer keeps audio and video (and their keys) and adds RTP data.
  caller_options.data_channel_type = DCT_RTP;
  callee_options.data_channel_type = DCT_RTP;
  // The first offer goes in as the current description, which is what lets the factory carry over
  // its contents and keys.
  std::unique_ptr<SessionDescription> reoffer(
      caller.factory->CreateOffer(caller_options, offer.get()));
  ASSERT_TRUE(reoffer);
  ASSERT_EQ(3u, reoffer->contents().size());
  // The audio channels stay in use across the re-offer, so their key must come through unchanged.
  EXPECT_EQ(Media(offer.get(), CN_AUDIO)->cryptos()[0].key_params,
            Media(reoffer.get(), CN_AUDIO)->cryptos()[0].key_params);
  std::unique_ptr<SessionDescription> reanswer(callee.factory->CreateAnswer(
      reoffer.get(), callee_options, answer.get()));
  ASSERT_TRUE(reanswer);
  EXPECT_FALSE(reanswer->GetContentByName(CN_DATA)->rejected);

  DataChannel* data1 =
      caller.manager.CreateDataChannel(&caller.session, CN_DATA, true, DCT_RTP);
  DataChannel* data2 =
      callee.manager.CreateDataChannel(&callee.session, CN_DATA, true, DCT_RTP);
  ASSERT_TRUE(data1 && data2);
  // Only the new content needs joining; the audio and video transports are still connected from
  // the first exchange.
  Connect(&caller, &callee, CN_DATA);
  ApplyContents(data1, data2, reoffer.get(), reanswer.get(), CN_DATA);
  ApplyContents(voice1, voice2, reoffer.get(), reanswer.get(), CN_AUDIO);
  data1->Enable(true);
  data2->Enable(true);
  EXPECT_TRUE(data1->secure());
  // The cast holds because the manager was given a FakeDataEngine.
  FakeDataMediaChannel* data_media2 =
      static_cast<FakeDataMediaChannel*>(data2->media_channel());
  // Payload type 101 is the codec both fake data engines were given. No data stream was added to
  // the options, so the SSRC is an arbitrary one rather than one from the description.
  const std::string data_packet = RtpPacket(101, 1, 0x5151);
  ASSERT_TRUE(static_cast<FakeDataMediaChannel*>(data1->media_channel())
                  ->SendRtp(data_packet.data(), data_packet.size()));
  thread.ProcessMessages(0);
  ASSERT_EQ(1u, data_media2->rtp_packets().size());
  EXPECT_EQ(data_packet, data_media2->rtp_packets()[0]);
  // Audio still flows under the kept keys.
  const std::string next_audio = RtpPacket(111, 2, audio_ssrc);
  // The sequence number moves on to 2, since SRTP replay protection would refuse a second packet 1
  // under the same key.
  ASSERT_TRUE(voice_media1->SendRtp(next_audio.data(), next_audio.size()));
  thread.ProcessMessages(0);
  ASSERT_EQ(2u, voice_media2->rtp_packets().size());
  EXPECT_EQ(next_audio, voice_media2->rtp_packets()[1]);
}

}  // namespace
}  // namespace cricket
