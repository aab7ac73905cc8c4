/*
 * Drives the data kind of session channel in two ways: against a FakeDataMediaChannel, whose
 * recorded calls and hand-raised signals show what the channel asks for and relays, and end to end
 * with the SCTP and RTP engines over paired transports. One thread plays both the worker and the
 * signalling role and runs nothing by itself, so a posted message waits until the test pumps the
 * queue. Content() builds the descriptions that go in and Relayed collects what comes out. The
 * end-to-end tests negotiate first, then make the transports writable, and then send.
 */
#include "talk/session/media/datachannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/media/base/rtpdataengine.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "talk/session/media/srtpsession.h"
#include "webrtc/base/base64.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;
using testing::PairedTransportChannel;

// Builds a small data description, owned by the caller. The codec follows the protocol text by a
// case-sensitive search: "SCTP" and "DTLS/SCTP" get the SCTP codec with its port parameter, while
// "RTP/SAVPF" and also "dtls/sctp" get the RTP data codec. Passing false for |with_codec| leaves
// the codec list empty.
std::unique_ptr<DataContentDescription> Content(const std::string& protocol,
                                                bool with_codec = true) {
  std::unique_ptr<DataContentDescription> c(new DataContentDescription);
  c->set_protocol(protocol);
  if (with_codec) {
    if (protocol.find("SCTP") != std::string::npos) {
      DataCodec codec(108, "google-sctp-data", 0);
      // Both ends of the real association are built from this helper, so they agree on the port.
      codec.SetParam("x-google-port", 5000);
      c->AddCodec(codec);
    } else {
      c->AddCodec(DataCodec(101, "google-data", 0));
    }
  }
  c->set_direction(MD_SENDRECV);
  return c;
}

// Collects what a DataChannel emits, to be checked after pumping. |thread| has to be set before
// data arrives, because OnData compares the running thread with it; left null, the entries would
// read false.
struct Relayed : public sigslot::has_slots<> {
  void OnData(DataChannel*, const ReceiveDataParams& p, const rtc::Buffer& b) {
    // The buffer comes by reference, so its bytes are copied into a string that outlives the call.
    // The explicit size keeps a payload with zero bytes whole.
    data.emplace_back(p.ssrc,
                      std::string(reinterpret_cast<const char*>(b.data()),
                                  b.size()));
    on_signaling_thread.push_back(rtc::Thread::Current() == thread);
  }
  void OnError(DataChannel*, uint32_t ssrc, DataMediaChannel::Error e) {
    errors.emplace_back(ssrc, static_cast<int>(e));
  }
  void OnReady(bool ready) { readies.push_back(ready); }
  void OnClosed(uint32_t sid) { closed.push_back(sid); }

  rtc::Thread* thread = nullptr;
  std::vector<std::pair<uint32_t, std::string>> data;
  // Runs parallel to |data|: entry i says whether data[i] came in on |thread|.
  std::vector<bool> on_signaling_thread;
  std::vector<std::pair<uint32_t, int>> errors;
  std::vector<bool> readies;
  std::vector<uint32_t> closed;
};

// Create() has to run before |media_| or |channel_| is used, since both start out null. The thread
// is declared first because the members after it are built on it.
class DataChannelTest : public ::testing::Test {
 protected:
  DataChannelTest() : current_(&thread_), session_(&thread_, &thread_) {
    relayed_.thread = &thread_;
  }
  // The channel goes first, while the sink, the session and the thread still exist, and the pump
  // then runs what is left in the queue. Plain member destruction would take |relayed_| down
  // before the channel.
  ~DataChannelTest() override {
    channel_.reset();
    Pump();
  }

  void Create(DataChannelType media_type = DCT_SCTP) {
    // A raw pointer to the media channel now in use, which the fixture does not delete. Create()
    // replaces it, so calls recorded by an earlier fake are no longer counted.
    media_ = new FakeDataMediaChannel(media_type);
    channel_.reset(new DataChannel(&thread_, media_, &session_, "data", false));
    ASSERT_TRUE(channel_->Init());
    channel_->SignalDataReceived.connect(&relayed_, &Relayed::OnData);
    channel_->SignalMediaError.connect(&relayed_, &Relayed::OnError);
    channel_->SignalReadyToSendData.connect(&relayed_, &Relayed::OnReady);
    channel_->SignalStreamClosedRemotely.connect(&relayed_,
                                                 &Relayed::OnClosed);
  }
  PairedTransportChannel* rtp() { return session_.paired("data", 1); }

  // ProcessMessages(0) runs what is due without waiting for more. The loop goes on until the queue
  // is empty, so a message posted by a handler is run as well.
  void Pump() {
    while (thread_.ProcessMessages(0) && !thread_.empty()) {
    }
  }
  size_t Calls(const std::string& name) const {
    return std::count(media_->calls().begin(), media_->calls().end(), name);
  }

  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  ChannelSession session_;
  FakeDataMediaChannel* media_ = nullptr;
  std::unique_ptr<DataChannel> channel_;
  Relayed relayed_;
};

// The numbers in the expected texts are the values of DataChannelType: a channel fixed as DCT_SCTP
// that is then given RTP reports "Expected 2 Got 1", and the reverse swaps them. A different text
// of the same kind is accepted, as with "SCTP" followed by "DTLS/SCTP".
TEST_F(DataChannelTest, FirstContentFixesTheKind) {
  struct Case {
    const char* first;
    const char* second;
    DataChannelType type;
    const char* mismatch;  // null: the second content is accepted
  } cases[] = {
      {"DTLS/SCTP", "RTP/SAVPF", DCT_SCTP,
       "Data channel type mismatch. Expected 2 Got 1"},
      {"SCTP", "DTLS/SCTP", DCT_SCTP, nullptr},
      {"RTP/SAVPF", "DTLS/SCTP", DCT_RTP,
       "Data channel type mismatch. Expected 1 Got 2"},
      {"RTP/AVPF", "RTP/SAVPF", DCT_RTP, nullptr},
      // Only the exact texts are SCTP.
      {"dtls/sctp", "RTP/AVPF", DCT_RTP, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // A fresh channel for each row, since a kind once fixed would carry over into the next one.
    Create();
    std::string error;
    ASSERT_TRUE(channel_->SetLocalContent(Content(c.first).get(), CA_OFFER,
                                          &error))
        << error;
    EXPECT_EQ(c.type, channel_->data_channel_type());
    bool ok = channel_->SetRemoteContent(Content(c.second).get(), CA_ANSWER,
                                         &error);
    EXPECT_EQ(c.mismatch == nullptr, ok);
    if (c.mismatch) {
      EXPECT_EQ(c.mismatch, error);
    }
    // A refused content must leave the fixed kind as it was.
    EXPECT_EQ(c.type, channel_->data_channel_type());
  }
}

// The content is accepted rather than refused, yet nothing of it reaches the media channel:
// neither codecs nor a bandwidth are set.
TEST_F(DataChannelTest, IgnoresARemoteRtpContentWithoutCodecs) {
  Create(DCT_RTP);
  std::string error;
  for (ContentAction action : {CA_OFFER, CA_ANSWER}) {
    EXPECT_TRUE(channel_->SetRemoteContent(
        Content("RTP/SAVPF", false).get(), action, &error));
  }
  EXPECT_EQ(0u, Calls("SetSendCodecs"));
  EXPECT_EQ(0u, Calls("SetMaxSendBandwidth"));
  // Readiness is delivered as a posted message, so without this pump the check below would pass
  // even with a notice waiting in the queue.
  Pump();
  EXPECT_TRUE(relayed_.readies.empty());  // no ChangeState either
}

// A local description sets what is received and a remote one what is sent, so SetRecvCodecs fails
// the first call and SetSendCodecs the second. The caller gets the cause in |error|, while the log
// names the description that failed.
TEST_F(DataChannelTest, ReportsRefusedCodecs) {
  Create(DCT_RTP);
  media_->set_fail_call("SetRecvCodecs");
  media_->set_fail_call("SetSendCodecs");
  rtc::LogCapture capture(rtc::LS_WARNING);
  std::string error;
  EXPECT_FALSE(channel_->SetLocalContent(Content("RTP/SAVPF").get(), CA_OFFER,
                                         &error));
  EXPECT_EQ("Failed to set data receive codecs.", error);
  EXPECT_FALSE(channel_->SetRemoteContent(Content("RTP/SAVPF").get(),
                                          CA_ANSWER, &error));
  EXPECT_EQ("Failed to set data send codecs.", error);
  EXPECT_TRUE(capture.Contains("Failed to set local data description"));
  EXPECT_TRUE(capture.Contains("Failed to set remote data description"));
}

// The first byte tells the packets apart: RTP version 2 sets its top two bits to 10, so 0x80 marks
// RTP while 0x40, with 01, does not. An RTP header takes 12 bytes, which is why a lone 0x80 byte
// still goes through.
TEST_F(DataChannelTest, SctpChannelTakesOnlyNonRtpPackets) {
  Create();
  std::string error;
  ASSERT_TRUE(channel_->SetLocalContent(Content("DTLS/SCTP").get(), CA_OFFER,
                                        &error));
  struct Case {
    std::string packet;
    bool wanted;
  } cases[] = {
      {std::string(1, '\x80'), true},               // too short for RTP
      {std::string("\x13\x88\x13\x88", 4) + std::string(24, '\0'), true},
      {std::string(12, '\0').replace(0, 1, "\x80"), false},  // RTP version 2
      {std::string(2000, '\x40'), true},            // no size limit for SCTP
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    rtp()->Deliver(c.packet);
    Pump();
    // Adds 1 for a wanted packet and 0 otherwise, so the expected totals run 1, 2, 2, 3 and a
    // refused packet shows as no change.
    expected += c.wanted;
    EXPECT_EQ(expected, media_->rtp_packets().size()) << c.packet.size();
  }
}

TEST_F(DataChannelTest, RelaysTheMediaChannelsSignalsToTheSignalingThread) {
  Create();
  ReceiveDataParams params;
  params.ssrc = 3;
  const std::string payload = "payload";
  // The payload is raised as pointer and length but arrives later as an rtc::Buffer, so the bytes
  // have to be kept by the channel until the queue runs.
  media_->SignalDataReceived(params, payload.data(), payload.size());
  media_->SignalMediaError(4, DataMediaChannel::ERROR_OTHER);
  media_->SignalReadyToSend(true);
  media_->SignalStreamClosedRemotely(5);
  // Nothing before the signalling thread runs the posted messages.
  EXPECT_TRUE(relayed_.data.empty());
  // The flag follows the delivered notice, not the raised signal, so it is still false here and
  // turns true during the pump.
  EXPECT_FALSE(channel_->ready_to_send_data());
  Pump();
  ASSERT_EQ(1u, relayed_.data.size());
  EXPECT_EQ(3u, relayed_.data[0].first);
  EXPECT_EQ(payload, relayed_.data[0].second);
  ASSERT_EQ(1u, relayed_.errors.size());
  EXPECT_EQ(4u, relayed_.errors[0].first);
  EXPECT_EQ(1, relayed_.errors[0].second);
  EXPECT_EQ(std::vector<bool>({true}), relayed_.readies);
  EXPECT_TRUE(channel_->ready_to_send_data());
  EXPECT_EQ(std::vector<uint32_t>({5}), relayed_.closed);
}

// The channel is not enabled here, so the test counts the notices and leaves their value alone. An
// update weighs as much as an offer or an answer: each brings one SetSend, one SetReceive and one
// notice.
TEST_F(DataChannelTest, EveryAppliedDescriptionPostsReadiness) {
  Create();
  std::string error;
  ASSERT_TRUE(channel_->SetLocalContent(Content("DTLS/SCTP").get(), CA_OFFER,
                                        &error));
  ASSERT_TRUE(channel_->SetRemoteContent(Content("DTLS/SCTP").get(),
                                         CA_ANSWER, &error));
  ASSERT_TRUE(channel_->SetRemoteContent(Content("DTLS/SCTP").get(),
                                         CA_UPDATE, &error));
  Pump();
  // Three descriptions, three notices, though the flag did not change.
  EXPECT_EQ(3u, relayed_.readies.size());
  EXPECT_EQ(3u, Calls("SetSend"));
  EXPECT_EQ(3u, Calls("SetReceive"));
}

TEST_F(DataChannelTest, SctpTakesItsPortsFromTheCodecsAndNoSrtpKeys) {
  Create();
  std::string error;
  ASSERT_TRUE(channel_->SetLocalContent(Content("DTLS/SCTP").get(), CA_OFFER,
                                        &error));
  ASSERT_TRUE(channel_->SetRemoteContent(Content("DTLS/SCTP").get(),
                                         CA_ANSWER, &error));
  // The port travels as a codec parameter, so the codec setters run for SCTP too, once per
  // description, while the RTP header extensions are left out.
  EXPECT_EQ(1u, Calls("SetRecvCodecs"));
  EXPECT_EQ(1u, Calls("SetSendCodecs"));
  EXPECT_EQ(0u, Calls("SetRecvRtpHeaderExtensions"));
  EXPECT_EQ(0u, Calls("SetSendRtpHeaderExtensions"));
  // A DTLS transport that becomes writable exports nothing for SCTP.
  rtp()->SetDtls(true, rtc::SSL_CLIENT, "AES_CM_128_HMAC_SHA1_80",
                 std::string(60, 'k'));
  // The transport has a cipher and key material ready to export, so the empty label list below
  // shows that the channel asked for none. It becomes writable all the same, without SRTP keys.
  rtp()->SetWritable(true);
  Pump();
  EXPECT_TRUE(rtp()->export_labels().empty());
  EXPECT_TRUE(channel_->writable());
  EXPECT_FALSE(channel_->secure_dtls());
}

// |result| starts as SDR_ERROR, so the SDR_SUCCESS check proves that it was written. With the fake
// blocked, the call returns false and SDR_BLOCK tells the caller that the cause is a full path and
// not a broken one.
TEST_F(DataChannelTest, SendsDataThroughTheMediaChannel) {
  Create();
  SendDataParams params;
  params.ssrc = 9;
  SendDataResult result = SDR_ERROR;
  EXPECT_TRUE(channel_->SendData(params, rtc::Buffer("abc", 3), &result));
  EXPECT_EQ(SDR_SUCCESS, result);
  EXPECT_EQ(std::vector<std::string>({"abc"}), media_->sent());
  media_->set_send_blocked(true);
  EXPECT_FALSE(channel_->SendData(params, rtc::Buffer("d", 1), &result));
  EXPECT_EQ(SDR_BLOCK, result);
}

// Two session channels over paired transports, each with a real SCTP data
// media channel: the negotiated content opens stream 1 on both, becoming
// writable starts the association, and data crosses.
TEST(DataChannelSctpTest, CarriesDataOverARealAssociation) {
  rtc::Thread thread;
  rtc::ScopedCurrentThread current(&thread);
  // With manual timers, SCTP time moves when the test advances it and not with the wall clock. The
  // setting is static, so it is turned on before the engine is built and off after the inner scope
  // has destroyed it.
  SctpDataEngine::SetManualTimersForTesting(true);
  {
    SctpDataEngine engine;
    ChannelSession session1(&thread, &thread);
    ChannelSession session2(&thread, &thread);
    std::unique_ptr<DataChannel> channels[2];
    Relayed relayed[2];
    ChannelSession* sessions[2] = {&session1, &session2};
    for (int i = 0; i < 2; ++i) {
      channels[i].reset(new DataChannel(
          &thread,
          static_cast<DataMediaChannel*>(engine.CreateChannel(DCT_SCTP)),
          sessions[i], "data", false));
      ASSERT_TRUE(channels[i]->Init());
      relayed[i].thread = &thread;
      channels[i]->SignalDataReceived.connect(&relayed[i], &Relayed::OnData);
      ASSERT_TRUE(channels[i]->Enable(true));
    }
    PairedTransportChannel::Connect(session1.paired("data", 1),
                                    session2.paired("data", 1));
    std::unique_ptr<DataContentDescription> offer = Content("DTLS/SCTP");
    std::unique_ptr<DataContentDescription> answer = Content("DTLS/SCTP");
    StreamParams stream = StreamParams::CreateLegacy(1);
    stream.id = "chat";
    offer->AddStream(stream);
    answer->AddStream(stream);
    std::string error;
    // The descriptions are applied in signalling order: the offer on its own side and then on the
    // far side, the answer likewise. The same two objects serve both ends, once as local and once
    // as remote content.
    ASSERT_TRUE(channels[0]->SetLocalContent(offer.get(), CA_OFFER, &error));
    ASSERT_TRUE(channels[1]->SetRemoteContent(offer.get(), CA_OFFER, &error));
    ASSERT_TRUE(channels[1]->SetLocalContent(answer.get(), CA_ANSWER, &error));
    ASSERT_TRUE(channels[0]->SetRemoteContent(answer.get(), CA_ANSWER, &error))
        << error;
    // Capturing starts before the transports become writable, because that is what sets the
    // association off and its log lines would be missed otherwise.
    rtc::LogCapture capture(rtc::LS_VERBOSE);
    session1.paired("data", 1)->SetWritable(true);
    session2.paired("data", 1)->SetWritable(true);
    // Pumps the queue, tests |done| and then moves SCTP time on by 10 ms, for 5000 / 10 = 500
    // rounds at the longest. Since the test comes before the advance, a condition that already
    // holds costs no simulated time. A false result means the time ran out, so a stalled
    // association fails the test instead of hanging it.
    auto run = [&](const std::function<bool()>& done) {
      for (int ms = 0; ms < 5000; ms += 10) {
        while (thread.ProcessMessages(0) && !thread.empty()) {
        }
        if (done())
          return true;
        SctpDataEngine::AdvanceTimersForTesting(10);
      }
      return false;
    };
    ASSERT_TRUE(run([&] {
      // Both ends log in this one process, so two lines are needed before the association is up on
      // both sides.
      return capture.Count("Association change SCTP_COMM_UP") == 2;
    }));
    EXPECT_TRUE(channels[0]->ready_to_send_data());
    SendDataParams params;
    // The SSRC field carries the SCTP stream number, so this has to match the stream added to both
    // descriptions.
    params.ssrc = 1;
    params.ordered = true;
    SendDataResult result;
    ASSERT_TRUE(channels[0]->SendData(params, rtc::Buffer("over sctp", 9),
                                      &result));
    ASSERT_TRUE(run([&] { return !relayed[1].data.empty(); }));
    EXPECT_EQ(1u, relayed[1].data[0].first);
    EXPECT_EQ("over sctp", relayed[1].data[0].second);
    EXPECT_TRUE(relayed[1].on_signaling_thread[0]);
    // The channels go while the engine and the sessions still exist, and the loop after this
    // drains the messages left in the queue.
    for (auto& channel : channels)
      channel.reset();
    while (thread.ProcessMessages(0) && !thread.empty()) {
    }
  }
  SctpDataEngine::SetManualTimersForTesting(false);
}

// RTP data between two session channels is SRTP-protected like media: the
// transport carries no plain text, and the other side reads it back.
TEST(DataChannelRtpTest, CarriesTextUnderSdesKeys) {
  rtc::Thread thread;
  rtc::ScopedCurrentThread current(&thread);
  RtpDataEngine engine;
  ChannelSession session1(&thread, &thread);
  ChannelSession session2(&thread, &thread);
  ChannelSession* sessions[2] = {&session1, &session2};
  std::unique_ptr<DataChannel> channels[2];
  Relayed relayed[2];
  for (int i = 0; i < 2; ++i) {
    channels[i].reset(new DataChannel(&thread, engine.CreateChannel(DCT_RTP),
                                      sessions[i], "data", false));
    ASSERT_TRUE(channels[i]->Init());
    relayed[i].thread = &thread;
    channels[i]->SignalDataReceived.connect(&relayed[i], &Relayed::OnData);
    ASSERT_TRUE(channels[i]->Enable(true));
  }
  PairedTransportChannel* tc1 = session1.paired("data", 1);
  PairedTransportChannel::Connect(tc1, session2.paired("data", 1));
  // Builds an SDES key text from one repeated byte. The offer uses 'a' and the answer 'b', so the
  // two directions run under different keys, and the length is that of an SRTP master key.
  auto key = [](char seed) {
    return "inline:" + rtc::Base64::Encode(std::string(kSrtpMasterKeyLen, seed));
  };
  // Each side sends on its own SSRC and receives the other's.
  std::unique_ptr<DataContentDescription> offer = Content("RTP/SAVPF");
  offer->set_cryptos({CryptoParams(1, kCsAesCm128HmacSha1_80, key('a'), "")});
  offer->AddStream(StreamParams::CreateLegacy(11));
  std::unique_ptr<DataContentDescription> answer = Content("RTP/SAVPF");
  // The answer repeats the tag and suite of the offered crypto, as SDES asks of an accepted one,
  // but brings its own key.
  answer->set_cryptos({CryptoParams(1, kCsAesCm128HmacSha1_80, key('b'), "")});
  answer->AddStream(StreamParams::CreateLegacy(22));
  std::string error;
  ASSERT_TRUE(channels[0]->SetLocalContent(offer.get(), CA_OFFER, &error));
  ASSERT_TRUE(channels[1]->SetRemoteContent(offer.get(), CA_OFFER, &error));
  ASSERT_TRUE(channels[1]->SetLocalContent(answer.get(), CA_ANSWER, &error));
  ASSERT_TRUE(channels[0]->SetRemoteContent(answer.get(), CA_ANSWER, &error))
      << error;
  // The answer alone settles the keys, so the channel is secure before its transport is writable.
  ASSERT_TRUE(channels[0]->secure());
  tc1->SetWritable(true);
  session2.paired("data", 1)->SetWritable(true);
  while (thread.ProcessMessages(0) && !thread.empty()) {
  }
  EXPECT_TRUE(channels[0]->ready_to_send_data());

  SendDataParams params;
  // This is the SSRC announced in the offer, which the far side has applied as a remote stream;
  // the data comes out there under the same number.
  params.ssrc = 11;
  SendDataResult result;
  const std::string text = "plain text under keys";
  ASSERT_TRUE(channels[0]->SendData(
      params, rtc::Buffer(text.data(), text.size()), &result));
  while (thread.ProcessMessages(0) && !thread.empty()) {
  }
  // One message makes one packet. The search finds no readable text in it, and the exact match on
  // the far side shows that the protection was undone there.
  ASSERT_EQ(1u, tc1->sent().size());
  EXPECT_EQ(std::string::npos, tc1->sent()[0].find(text));
  ASSERT_EQ(1u, relayed[1].data.size());
  EXPECT_EQ(11u, relayed[1].data[0].first);
  EXPECT_EQ(text, relayed[1].data[0].second);
}

// The mode matters for two of the three errors: a general failure is 200 when protecting and 202
// when unprotecting, an authentication failure 201 and 203. A replay gives 204 in both modes.
TEST(DataChannelSrtpErrorTest, MapsFailuresToDataErrorCodes) {
  struct Case {
    SrtpFilter::Mode mode;
    SrtpFilter::Error error;
    int code;
  } cases[] = {
      {SrtpFilter::PROTECT, SrtpFilter::ERROR_FAIL, 200},
      {SrtpFilter::PROTECT, SrtpFilter::ERROR_AUTH, 201},
      {SrtpFilter::UNPROTECT, SrtpFilter::ERROR_FAIL, 202},
      {SrtpFilter::UNPROTECT, SrtpFilter::ERROR_AUTH, 203},
      {SrtpFilter::PROTECT, SrtpFilter::ERROR_REPLAY, 204},
      {SrtpFilter::UNPROTECT, SrtpFilter::ERROR_REPLAY, 204},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, DataChannel::SrtpErrorCode(c.mode, c.error));
}

}  // namespace
}  // namespace cricket
