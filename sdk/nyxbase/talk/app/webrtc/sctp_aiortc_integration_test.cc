// Our SCTP data channel over our DTLS and ICE channels against aiortc's
// own SCTP stack and data channel (tests/fixtures/aiortc_sctp_peer.py) on
// 127.0.0.1: aiortc's OPEN arrives as a control message we decode and
// acknowledge, text and binary messages cross both ways with their types,
// and our stream reset closes aiortc's channel.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "talk/app/webrtc/sctputils.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/testing/agent_test.h"

namespace cricket {
namespace {

using testing::AgentTest;
using testing::kTimeoutMs;
using testing::Lines;
using testing::OurAgent;

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The bytes are taken as unsigned, because a signed char of 0xff would give a negative index
  // into kDigits. For 0x1f the shift picks '1' and the mask picks 'f'.
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The data channel's packets as DTLS application data, and back.
struct DtlsLink : public MediaChannel::NetworkInterface,
                  public sigslot::has_slots<> {
  // Both pointers are borrowed and used without a check, so they must be set before the link is
  // connected and outlive its use.
  DtlsTransportChannelWrapper* dtls = nullptr;
  SctpDataMediaChannel* channel = nullptr;

  // A negative result from the DTLS channel is a failed send; zero or more counts as sent.
  bool SendPacket(rtc::Buffer* packet, int) override {
    return dtls->SendPacket(reinterpret_cast<const char*>(packet->data()),
                            packet->size(), rtc::PacketOptions(), 0) >= 0;
  }
  bool SendRtcp(rtc::Buffer*, int) override { return false; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }
  void OnRead(TransportChannel*,
              const char* data,
              size_t len,
              const rtc::PacketTime& time,
              int) {
    // The engine wants an rtc::Buffer, so the bytes are copied out of the caller's memory first.
    rtc::Buffer packet(data, len);
    channel->OnPacketReceived(&packet, time);
  }
};

// Holds its own copy of the bytes, so a message can be examined after the callback that delivered
// it has returned.
struct Received {
  ReceiveDataParams params;
  std::string data;
};

// Keeps the messages in order of arrival; the test relies on this when it picks them by index.
struct Inbox : public sigslot::has_slots<> {
  std::vector<Received> messages;
  void OnData(const ReceiveDataParams& params, const char* data, size_t len) {
    messages.push_back({params, std::string(data, len)});
  }
};

class AiortcSctpTest : public AgentTest {
 protected:
  void SetUp() override {
    // The group's one environment entry names the source root.
    const char* root = getenv("NYX_SOURCE_ROOT");
    // A fixtures directory that is already set is kept. Otherwise a root of /src gives
    // /src/tests/fixtures.
    if (root && !getenv("NYX_FIXTURES_DIR"))
      setenv("NYX_FIXTURES_DIR", (std::string(root) + "/tests/fixtures").c_str(),
             0);
    NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"aioice", "aiortc"}),
                     "python3-aiortc");
    // Comes before the test body, which generates an identity and computes fingerprints with the
    // SSL library.
    ASSERT_TRUE(rtc::InitializeSSL());
  }
};

TEST_F(AiortcSctpTest, OpensExchangesAndClosesAChannelWithAiortc) {
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  Lines other;
  ASSERT_NO_FATAL_FAILURE(StartPeer("aiortc_sctp_peer.py", {}, &ufrag, &pwd,
                                    &remote, &other));
  std::string fingerprint;
  // The prefix "sha-256 " is eight characters long, so substr(8) leaves just the colon-separated
  // digest. Lines for other hash algorithms are passed over.
  for (const auto& line : other) {
    if (line.first == "fingerprint" && line.second.find("sha-256 ") == 0)
      fingerprint = line.second.substr(8);
  }
  std::unique_ptr<rtc::SSLFingerprint> remote_fp(
      rtc::SSLFingerprint::CreateFromRfc4572("sha-256", fingerprint));
  // A missing or unreadable fingerprint line ends the test here, before the digest is dereferenced
  // below.
  ASSERT_TRUE(remote_fp) << fingerprint;

  // As in the DTLS tests: our side the DTLS client and ICE-controlled with
  // the lowest tie-breaker, so that aiortc controls and serves DTLS.
  OurAgent ours;
  ours.Create(&factory_, ICE_ROLE_CONTROLLED, 0, "nyxS",
              "nyx-sctp-ice-password-01234");
  std::unique_ptr<rtc::SSLIdentity> identity(
      rtc::SSLIdentity::Generate("corvala"));
  DtlsTransportChannelWrapper dtls(nullptr, ours.channel.get());
  // The role, our identity and the peer's digest are set before Exchange gives the peer what it
  // needs to connect to us.
  ASSERT_TRUE(dtls.SetSslRole(rtc::SSL_CLIENT));
  ASSERT_TRUE(dtls.SetLocalIdentity(identity.get()));
  ASSERT_TRUE(dtls.SetRemoteFingerprint("sha-256", remote_fp->digest.data(),
                                        remote_fp->digest.size()));
  // Must be computed from the same identity that was given to the DTLS channel, since aiortc
  // compares the certificate it receives with this value.
  std::unique_ptr<rtc::SSLFingerprint> local_fp(
      rtc::SSLFingerprint::Create("sha-256", identity.get()));
  ASSERT_NO_FATAL_FAILURE(Exchange(
      &ours, "nyxS", "nyx-sctp-ice-password-01234", ufrag, pwd, remote,
      {{"fingerprint", "sha-256 " + local_fp->GetRfc4572Fingerprint()}}));
  std::string state;
  ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "open", nullptr, &state))
      << peer_.Errors();
  // The peer's line speaks for its own end only. Ours is awaited as well, because everything the
  // data channel sends goes through this DTLS channel.
  ASSERT_TRUE(RunUntil([&] {
    return dtls.dtls_state() == DtlsTransportChannelWrapper::DTLS_OPEN;
  }));

  SctpDataEngine engine;
  std::unique_ptr<SctpDataMediaChannel> channel(
      static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
  DtlsLink link;
  // The link is filled in before either side is connected to it, since OnRead and SendPacket
  // dereference these pointers at once.
  link.dtls = &dtls;
  link.channel = channel.get();
  dtls.SignalReadPacket.connect(&link, &DtlsLink::OnRead);
  channel->SetInterface(&link);
  Inbox inbox;
  // The inbox is connected before receiving is turned on, so that the peer's OPEN cannot arrive
  // unheard.
  channel->SignalDataReceived.connect(&inbox, &Inbox::OnData);
  channel->SetReceive(true);
  ASSERT_TRUE(channel->SetSend(true));

  // aiortc's OPEN: a control message on its channel's stream.
  ASSERT_TRUE(RunUntil([&] { return !inbox.messages.empty(); }))
      << peer_.Errors();
  // A copy and not a reference: later messages grow the vector, which may move its elements.
  const Received open = inbox.messages[0];
  EXPECT_EQ(DMT_CONTROL, open.params.type);
  std::string label;
  webrtc::DataChannelConfig config;
  ASSERT_TRUE(webrtc::DecodeOpen(rtc::Buffer(open.data.data(), open.data.size()),
                                 &label, &config));
  EXPECT_EQ("chat", label);
  EXPECT_EQ("x", config.protocol);
  EXPECT_TRUE(config.ordered);
  // For SCTP the ssrc field carries the stream id. The acknowledgement, the echoes and the final
  // reset all use the id that aiortc's OPEN came in on.
  const uint32_t sid = open.params.ssrc;
  ASSERT_TRUE(channel->AddSendStream(StreamParams::CreateLegacy(sid)));
  SendDataParams params;
  params.ssrc = sid;
  params.ordered = true;
  // The acknowledgement has to travel as a control message; sent as text or binary it would be
  // user data to the peer.
  params.type = DMT_CONTROL;
  rtc::Buffer ack;
  webrtc::EncodeOpenAck(&ack);
  ASSERT_TRUE(channel->SendData(params, ack));
  std::string opened_id;
  ASSERT_TRUE(
      peer_.ReadUntil(&thread_, kTimeoutMs, "channel-open", nullptr, &opened_id))
      << peer_.Errors();
  // The peer reports the id of the channel it opened, which shows that the acknowledgement reached
  // the right stream.
  EXPECT_EQ(std::to_string(sid), opened_id);

  // aiortc's messages arrive with their types; ours arrive at aiortc.
  peer_.Send("send", "str hello");
  peer_.Send("send", "bytes 00ff10");
  // Three counts the OPEN at index 0, so the two user messages are at 1 and 2.
  ASSERT_TRUE(RunUntil([&] { return inbox.messages.size() == 3; }))
      << peer_.Errors();
  EXPECT_EQ(DMT_TEXT, inbox.messages[1].params.type);
  EXPECT_EQ("hello", inbox.messages[1].data);
  EXPECT_EQ(DMT_BINARY, inbox.messages[2].params.type);
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  EXPECT_EQ(std::string("\x00\xff\x10", 3), inbox.messages[2].data);
  // Each reply takes the type of the message it answers: "hello" goes back as text "echo:hello",
  // and 00 ff 10 as binary with '!' added. The stream is ordered, so the peer's two reports can be
  // read below in the same sequence.
  for (const Received& r : {inbox.messages[1], inbox.messages[2]}) {
    params.type = r.params.type;
    const std::string echo = r.params.type == DMT_TEXT ? "echo:" + r.data
                                                       : r.data + "!";
    ASSERT_TRUE(channel->SendData(params, rtc::Buffer(echo.data(), echo.size())));
  }
  std::string value;
  ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "message", nullptr, &value))
      << peer_.Errors();
  EXPECT_EQ("str echo:hello", value);
  ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "message", nullptr, &value))
      << peer_.Errors();
  // The added '!' is 0x21, so the line expected is "bytes 00ff1021".
  EXPECT_EQ("bytes " + Hex(std::string("\x00\xff\x10!", 4)), value);

  // Our reset closes aiortc's channel.
  ASSERT_TRUE(channel->RemoveSendStream(sid));
  ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "closed", nullptr))
      << peer_.Errors();

  // The link is declared after the channel and so would be destroyed before it. Both directions
  // are detached first, then the channel goes while the link and the inbox still exist; otherwise
  // a late packet or send could follow a dangling pointer.
  channel->SetInterface(nullptr);
  dtls.SignalReadPacket.disconnect(&link);
  channel.reset();
}

}  // namespace
}  // namespace cricket
