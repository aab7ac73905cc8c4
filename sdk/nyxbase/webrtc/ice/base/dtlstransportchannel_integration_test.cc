// Our DTLS channel over our P2P channel against aiortc's ICE and DTLS
// transports (tests/fixtures/aiortc_dtls_peer.py) on 127.0.0.1, as DTLS
// client and as DTLS server: both sides reach open, aiortc's DTLS
// connection reports the SRTP profile we negotiated and the same 60 bytes
// of "EXTRACTOR-dtls_srtp", and tshark finds our use_srtp profiles in our
// order in the hello we sent and no malformed packet.

#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/testing/agent_test.h"
#include "webrtc/ice/base/testing/recording_socket_factory.h"

namespace cricket {
namespace {

using testing::AgentTest;
using testing::kTimeoutMs;
using testing::Lines;
using testing::OurAgent;
using testing::PcapHolder;
using testing::PythonPeersAvailable;
using testing::RecordingFactory;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

std::string Hex(const uint8_t* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < len; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

// Our profile names and their protection profile numbers (RFC 5764 4.1.2)
// under OpenSSL's names, as aiortc's connection reports them.
struct Profile {
  const char* ours;
  const char* openssl;
  const char* number;
};
const Profile kProfiles[] = {
    {"AES_CM_128_HMAC_SHA1_80", "SRTP_AES128_CM_SHA1_80", "0x0001"},
    {"AES_CM_128_HMAC_SHA1_32", "SRTP_AES128_CM_SHA1_32", "0x0002"},
};

const Profile* FindProfile(const std::string& ours) {
  for (const Profile& p : kProfiles) {
    if (ours == p.ours)
      return &p;
  }
  return nullptr;
}

struct RoleCase {
  const char* name;
  rtc::SSLRole ours;
};

class AiortcDtlsTest : public AgentTest,
                       public ::testing::WithParamInterface<RoleCase> {
 protected:
  AiortcDtlsTest()
      : pcap_(new rtc::testing::PcapWriter(dir_ + "/dtls.pcap")),
        recording_factory_(&thread_, &pcap_) {}

  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"aioice", "aiortc"}),
                     "python3-aiortc");
    ASSERT_TRUE(rtc::InitializeSSL());
  }

  PcapHolder pcap_;
  RecordingFactory recording_factory_;
};

TEST_P(AiortcDtlsTest, BothOpenWithTheSameProfileAndKeys) {
  const rtc::SSLRole role = GetParam().ours;
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  Lines other;
  ASSERT_NO_FATAL_FAILURE(StartPeer("aiortc_dtls_peer.py", {}, &ufrag, &pwd,
                                    &remote, &other));
  std::string fingerprint;
  for (const auto& line : other) {
    if (line.first == "fingerprint" && line.second.find("sha-256 ") == 0)
      fingerprint = line.second.substr(8);
  }
  std::unique_ptr<rtc::SSLFingerprint> remote_fp(
      rtc::SSLFingerprint::CreateFromRfc4572("sha-256", fingerprint));
  ASSERT_TRUE(remote_fp) << fingerprint;

  rtc::LogCapture capture(rtc::LS_INFO);
  OurAgent ours;
  // aiortc takes the DTLS server role when its ICE agent controls, and it
  // starts as the controlled one: as DTLS client our side starts controlled
  // too, with the lowest tie-breaker, so that the role conflict makes aiortc
  // the controlling agent.
  const bool client = role == rtc::SSL_CLIENT;
  ours.Create(&recording_factory_,
              client ? ICE_ROLE_CONTROLLED : ICE_ROLE_CONTROLLING,
              client ? 0 : 0x4242, "nyxD", "nyx-dtls-ice-password-0123");
  std::unique_ptr<rtc::SSLIdentity> identity(
      rtc::SSLIdentity::Generate("corvala"));
  DtlsTransportChannelWrapper dtls(nullptr, ours.channel.get());
  ASSERT_TRUE(dtls.SetSslRole(role));
  // Not the numeric order, so that the order on the wire is ours.
  ASSERT_TRUE(dtls.SetSrtpCiphers(
      {"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}));
  ASSERT_TRUE(dtls.SetLocalIdentity(identity.get()));
  ASSERT_TRUE(dtls.SetRemoteFingerprint("sha-256", remote_fp->digest.data(),
                                        remote_fp->digest.size()));
  std::unique_ptr<rtc::SSLFingerprint> local_fp(
      rtc::SSLFingerprint::Create("sha-256", identity.get()));
  ASSERT_NO_FATAL_FAILURE(Exchange(
      &ours, "nyxD", "nyx-dtls-ice-password-0123", ufrag, pwd, remote,
      {{"fingerprint", "sha-256 " + local_fp->GetRfc4572Fingerprint()},
       {"role", client ? "client" : "server"}}));

  Lines report;
  std::string state;
  ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "open", &report, &state))
      << peer_.Errors();
  EXPECT_EQ("connected", state) << peer_.Errors();
  EXPECT_EQ(Lines({{"icerole", client ? "controlling" : "controlled"}}),
            report);
  ASSERT_TRUE(RunUntil([&] {
    return dtls.dtls_state() == DtlsTransportChannelWrapper::DTLS_OPEN;
  }));
  EXPECT_TRUE(dtls.writable());
  std::string their_key;
  ASSERT_TRUE(
      peer_.ReadUntil(&thread_, kTimeoutMs, "key", &report, &their_key))
      << peer_.Errors();
  std::string their_profile;
  for (const auto& line : report) {
    if (line.first == "profile")
      their_profile = line.second;
  }

  std::string cipher;
  ASSERT_TRUE(dtls.GetSrtpCipher(&cipher));
  const Profile* profile = FindProfile(cipher);
  ASSERT_NE(nullptr, profile) << cipher;
  EXPECT_EQ(profile->openssl, their_profile);

  uint8_t key[60];
  ASSERT_TRUE(dtls.ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0,
                                        false, key, sizeof(key)));
  EXPECT_EQ(their_key, Hex(key, sizeof(key)));
  // Neither the keys nor the ICE password in any log line.
  EXPECT_FALSE(capture.Contains(Hex(key, sizeof(key))));
  EXPECT_FALSE(capture.Contains("nyx-dtls-ice-password-0123"));

  // tshark reads what our sockets sent and received.
  const int our_port =
      ours.channel->best_connection()->LocalCandidate().address().port();
  pcap_.reset();
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/tshark"), "tshark");
  const std::string pcap = dir_ + "/dtls.pcap";
  // Our hello: the ClientHello lists both profiles in our order; the
  // ServerHello names the one chosen.
  const std::string hello = client ? "1" : "2";
  const std::string profiles = RunCommand(
      "tshark -r " + pcap + " -Y 'dtls.handshake.type == " + hello +
      " && udp.srcport == " + std::to_string(our_port) +
      "' -T fields -e dtls.use_srtp.protection_profile 2>/dev/null");
  if (client)
    EXPECT_EQ("0x0002,0x0001\n", profiles);
  else
    EXPECT_EQ(std::string(profile->number) + "\n", profiles);
  const std::string malformed =
      RunCommand("tshark -r " + pcap + " -Y _ws.malformed 2>/dev/null");
  EXPECT_EQ("", malformed);
}

INSTANTIATE_TEST_SUITE_P(
    Roles,
    AiortcDtlsTest,
    ::testing::Values(RoleCase{"client", rtc::SSL_CLIENT},
                      RoleCase{"server", rtc::SSL_SERVER}),
    [](const ::testing::TestParamInfo<RoleCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cricket
