// Our SRTP against an outside implementation: pylibsrtp run as a separate
// program unprotects what our filter protects and protects what our filter
// then unprotects, for both suites, SRTP and SRTCP. Then our channel keyed
// from DTLS-SRTP material against a pylibsrtp end that splits the same
// material on its own, as the other side of the handshake.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "talk/session/media/srtpfilter.h"
#include "talk/session/media/testing/dtls_keyed_voice_channel.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"

namespace cricket {
namespace {

// The peer, written out for each run.
const char kPeerScript[] = R"PY(#!/usr/bin/python3
"""An outside SRTP peer over pylibsrtp for the SRTP filter's tests.

Reads operations from the input file, one a line, and writes one result
line for each to the output file:

  profile 80|32        the suite of the sessions made after it
  send_key HEX         key and salt (30 bytes) this peer protects with
  recv_key HEX         key and salt this peer unprotects with
  dtls_keys ROLE HEX   both, from the 60 bytes exported by a DTLS-SRTP
                       handshake in which the other end was ROLE (client
                       or server) and this peer the opposite
  protect_rtp HEX      -> "ok HEX" or "error TEXT"
  protect_rtcp HEX
  unprotect_rtp HEX
  unprotect_rtcp HEX
"""
import binascii
import sys

import pylibsrtp

PROFILES = {
    "80": pylibsrtp.Policy.SRTP_PROFILE_AES128_CM_SHA1_80,
    "32": pylibsrtp.Policy.SRTP_PROFILE_AES128_CM_SHA1_32,
}


def session(key, profile, ssrc_type):
    policy = pylibsrtp.Policy(key=key, ssrc_type=ssrc_type,
                              srtp_profile=profile)
    policy.window_size = 1024
    policy.allow_repeat_tx = True
    return pylibsrtp.Session(policy=policy)


def main(in_path, out_path):
    profile = PROFILES["80"]
    sender = receiver = None
    results = []
    with open(in_path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            op, arg = words[0], words[1] if len(words) > 1 else ""
            if op == "profile":
                profile = PROFILES[arg]
                continue
            if op == "send_key":
                sender = session(binascii.unhexlify(arg), profile,
                                 pylibsrtp.Policy.SSRC_ANY_OUTBOUND)
                continue
            if op == "recv_key":
                receiver = session(binascii.unhexlify(arg), profile,
                                   pylibsrtp.Policy.SSRC_ANY_INBOUND)
                continue
            if op == "dtls_keys":
                # client key, server key, client salt, server salt
                m = binascii.unhexlify(words[2])
                client = m[0:16] + m[32:46]
                server = m[16:32] + m[46:60]
                mine, theirs = ((server, client) if arg == "client"
                                else (client, server))
                sender = session(mine, profile,
                                 pylibsrtp.Policy.SSRC_ANY_OUTBOUND)
                receiver = session(theirs, profile,
                                   pylibsrtp.Policy.SSRC_ANY_INBOUND)
                continue
            packet = binascii.unhexlify(arg)
            try:
                out = {
                    "protect_rtp": lambda: sender.protect(packet),
                    "protect_rtcp": lambda: sender.protect_rtcp(packet),
                    "unprotect_rtp": lambda: receiver.unprotect(packet),
                    "unprotect_rtcp": lambda: receiver.unprotect_rtcp(packet),
                }[op]()
                results.append("ok " + binascii.hexlify(out).decode())
            except pylibsrtp.Error as e:
                results.append("error " + str(e))
    with open(out_path, "w") as f:
        f.write("\n".join(results) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
)PY";

std::string Hex(const std::string& bytes) {
  return rtc::hex_encode(bytes.data(), bytes.size());
}

// Two hex digits make one byte, so the result is half as long as |hex|.
std::string Unhex(const std::string& hex) {
  std::string bytes(hex.size() / 2, '\0');
  rtc::hex_decode(&bytes[0], bytes.size(), hex);
  return bytes;
}

// Byte i is seed + 11 * i cut to eight bits: Key(1) begins 1, 12, 23 and Key(2) begins 2, 13, 24,
// so the two directions never share a key.
std::string Key(uint8_t seed) {
  std::string key(kSrtpMasterKeyLen, '\0');
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(seed + 11 * i);
  return key;
}

// Builds the packet from its arguments alone. The tests can therefore call it again with the same
// values to get the expected clear text, without keeping the original.
std::string Rtp(uint16_t seq, uint32_t ssrc, size_t payload = 160) {
  std::string p(12 + payload, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = 111;
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  // Sets only the top byte of the timestamp, so it varies with the sequence number.
  p[4] = static_cast<char>(seq * 3);
  // The SSRC in network order: 0xCAFE becomes 00 00 CA FE at bytes 8 to 11.
  for (int i = 0; i < 4; ++i)
    p[8 + i] = static_cast<char>(ssrc >> (24 - 8 * i));
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i * seq);
  return p;
}

std::string Rtcp(uint32_t ssrc) {
  // A sender report without blocks.
  std::string p(28, '\0');
  p[0] = static_cast<char>(0x80);
  // 200 is the RTCP packet type of a sender report.
  p[1] = static_cast<char>(200);
  // The RTCP length field counts 32-bit words less one: 28 / 4 - 1 = 6.
  p[3] = 6;
  for (int i = 0; i < 4; ++i)
    p[4 + i] = static_cast<char>(ssrc >> (24 - 8 * i));
  for (size_t i = 8; i < p.size(); ++i)
    p[i] = static_cast<char>(i);
  return p;
}

// Collects operations as lines of text and runs the Python peer once over them. Nothing is
// exchanged while it runs, so a test has to add its operations in the order the peer needs: the
// profile first, then keys, then packets.
class Peer {
 public:
  void Add(const std::string& op, const std::string& arg) {
    script_ << op << " " << arg << "\n";
  }
  // Runs the peer over everything added; one result line per packet.
  std::vector<std::string> Run() {
    const std::string peer = folder_.Write("srtp_peer.py", kPeerScript);
    const std::string in = folder_.Write("in.txt", script_.str());
    const std::string out = folder_.Path("out.txt");
    // The time limit keeps a hanging peer from blocking the test; timeout then ends with a nonzero
    // status, which the check below reports.
    const std::string command =
        "timeout 60 /usr/bin/python3 " + peer + " " + in + " " + out;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the peer wrote
    // no output, the list comes back empty and the caller's check of its size stops the test.
    EXPECT_EQ(0, system(command.c_str()));
    std::vector<std::string> lines;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);)
      lines.push_back(line);
    return lines;
  }

 private:
  rtc::TempFolder folder_;
  std::ostringstream script_;
};

class SrtpAgainstPylibsrtpTest : public ::testing::TestWithParam<const char*> {
};

TEST_P(SrtpAgainstPylibsrtpTest, BothWays) {
  // Held as a std::string, so the comparisons with the suite names below compare text and not
  // pointers.
  const std::string suite = GetParam();
  const std::string ours = Key(1), theirs = Key(2);
  SrtpFilter filter;
  // The filter sends with |ours| and receives with |theirs|; the peer gets the same two keys the
  // other way round further down.
  ASSERT_TRUE(filter.SetRtpParams(
      suite, reinterpret_cast<const uint8_t*>(ours.data()), 30, suite,
      reinterpret_cast<const uint8_t*>(theirs.data()), 30));

  auto protect = [&filter](const std::string& clear, bool rtcp) {
    // Protection grows the packet in place, so 64 spare bytes follow the clear text. They are cut
    // off again by |len|, which tells how much was really written.
    std::string buffer = clear + std::string(64, '\0');
    int len = 0;
    const bool ok =
        rtcp ? filter.ProtectRtcp(&buffer[0], static_cast<int>(clear.size()),
                                  static_cast<int>(buffer.size()), &len)
             : filter.ProtectRtp(&buffer[0], static_cast<int>(clear.size()),
                                 static_cast<int>(buffer.size()), &len);
    EXPECT_TRUE(ok);
    return buffer.substr(0, len);
  };
  // |wire| is taken by value because decryption overwrites it. The caller's packet stays as it was
  // and can be sent in again for the replay check.
  auto unprotect = [&filter](std::string wire, bool rtcp, bool* ok) {
    int len = 0;
    *ok = rtcp ? filter.UnprotectRtcp(&wire[0], static_cast<int>(wire.size()),
                                      &len)
               : filter.UnprotectRtp(&wire[0], static_cast<int>(wire.size()),
                                     &len);
    return *ok ? wire.substr(0, len) : std::string();
  };

  Peer peer;
  // Goes before the keys, since the peer applies a profile only to sessions made after it.
  peer.Add("profile", suite == kCsAesCm128HmacSha1_80 ? "80" : "32");
  peer.Add("recv_key", Hex(ours));
  peer.Add("send_key", Hex(theirs));
  // Ours to theirs: three packets, a flipped copy, a replay, and SRTCP.
  const std::string p1 = protect(Rtp(1, 0xCAFE), false);
  const std::string p2 = protect(Rtp(2, 0xCAFE), false);
  // Jumps from 2 to 65535, the highest sequence number, with a larger payload; the peer still has
  // to accept it.
  const std::string p3 = protect(Rtp(65535, 0xCAFE, 1000), false);
  std::string flipped = p2;
  // Byte 30 lies in the encrypted payload, behind the 12-byte header, and is covered by the
  // authentication tag.
  flipped[30] ^= 0x01;
  const std::string r1 = protect(Rtcp(0xCAFE), true);
  // The same clear report a second time. It is no replay, because SRTCP gives each protected
  // packet its own index, so the peer has to accept both.
  const std::string r2 = protect(Rtcp(0xCAFE), true);
  // The order is part of the test: the flipped copy comes before the real packet 2, which shows
  // that a failed authentication does not mark the number as seen. Only the second real copy is a
  // replay.
  for (const std::string& p : std::vector<std::string>{p1, flipped, p2, p2, p3})
    peer.Add("unprotect_rtp", Hex(p));
  for (const std::string& r : std::vector<std::string>{r1, r2})
    peer.Add("unprotect_rtcp", Hex(r));
  // Theirs to ours.
  peer.Add("protect_rtp", Hex(Rtp(7, 0xBEEF)));
  peer.Add("protect_rtp", Hex(Rtp(8, 0xBEEF, 900)));
  peer.Add("protect_rtcp", Hex(Rtcp(0xBEEF)));

  const std::vector<std::string> results = peer.Run();
  // Five RTP and two RTCP packets to unprotect and three packets to protect make ten results;
  // profile and key lines produce none.
  ASSERT_EQ(10u, results.size());
  EXPECT_EQ("ok " + Hex(Rtp(1, 0xCAFE)), results[0]);
  EXPECT_EQ("error authentication failure", results[1]);
  EXPECT_EQ("ok " + Hex(Rtp(2, 0xCAFE)), results[2]);
  EXPECT_EQ("error replay check failed (bad index)", results[3]);
  EXPECT_EQ("ok " + Hex(Rtp(65535, 0xCAFE, 1000)), results[4]);
  EXPECT_EQ("ok " + Hex(Rtcp(0xCAFE)), results[5]);
  EXPECT_EQ("ok " + Hex(Rtcp(0xCAFE)), results[6]);

  std::vector<std::pair<uint32_t, int>> errors;
  // Notes the SSRC and error of each signal. It is connected before the first unprotect call, so
  // the list holds the errors of the receiving direction from the start.
  struct Sink : sigslot::has_slots<> {
    std::vector<std::pair<uint32_t, int>>* out;
    void On(uint32_t ssrc, SrtpFilter::Mode, SrtpFilter::Error error) {
      out->emplace_back(ssrc, error);
    }
  } sink;
  sink.out = &errors;
  filter.SignalSrtpError.connect(&sink, &Sink::On);

  bool ok = false;
  // Results 7 to 9 are the peer's protected packets. The three characters of "ok " are checked
  // here and then cut off before decoding.
  ASSERT_EQ(0u, results[7].find("ok "));
  const std::string q1 = Unhex(results[7].substr(3));
  EXPECT_EQ(Rtp(7, 0xBEEF), unprotect(q1, false, &ok));
  EXPECT_TRUE(ok);
  // Their tag length follows the suite.
  EXPECT_EQ(
      Rtp(7, 0xBEEF).size() + (suite == kCsAesCm128HmacSha1_80 ? 10u : 4u),
      q1.size());
  const std::string q2 = Unhex(results[8].substr(3));
  std::string q2_flipped = q2;
  // The last byte belongs to the authentication tag, so this damages the tag and leaves header and
  // payload intact.
  q2_flipped[q2.size() - 1] ^= 0x80;
  unprotect(q2_flipped, false, &ok);
  EXPECT_FALSE(ok);
  // The intact packet has to pass after its damaged copy was refused; the third try with the same
  // packet is then the replay.
  EXPECT_EQ(Rtp(8, 0xBEEF, 900), unprotect(q2, false, &ok));
  EXPECT_TRUE(ok);
  unprotect(q2, false, &ok);
  EXPECT_FALSE(ok);
  const std::string q3 = Unhex(results[9].substr(3));
  EXPECT_EQ(Rtcp(0xBEEF), unprotect(q3, true, &ok));
  EXPECT_TRUE(ok);

  // One authentication error and one replay error, in that order. The packets that were accepted
  // must have raised none.
  const std::vector<std::pair<uint32_t, int>> want = {
      {0xBEEF, SrtpFilter::ERROR_AUTH}, {0xBEEF, SrtpFilter::ERROR_REPLAY}};
  EXPECT_EQ(want, errors);
}

INSTANTIATE_TEST_SUITE_P(Suites,
                         SrtpAgainstPylibsrtpTest,
                         ::testing::Values(kCsAesCm128HmacSha1_80,
                                           kCsAesCm128HmacSha1_32));

// Our channel takes its keys from the material of a DTLS-SRTP handshake in
// the role the transport reports; the peer takes the other role's half of
// the same material by itself. A channel that sent with the receiving half
// (or received with the sending one) cannot talk to it.
class DtlsKeyedChannelAgainstPylibsrtpTest
    : public ::testing::TestWithParam<rtc::SSLRole> {
 protected:
  DtlsKeyedChannelAgainstPylibsrtpTest()
      : current_(&thread_), session_(&thread_, &thread_) {}

  // Members are built in this order, and the two below are given a pointer to the thread, so it
  // has to come first.
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  testing::ChannelSession session_;
};

TEST_P(DtlsKeyedChannelAgainstPylibsrtpTest, BothWays) {
  const rtc::SSLRole role = GetParam();
  // Distinct bytes throughout, so that any wrong slice differs.
  std::string material(60, '\0');
  // 13 is odd, so the 60 values stay distinct even after being cut to eight bits.
  for (size_t i = 0; i < material.size(); ++i)
    material[i] = static_cast<char>(7 + 13 * i);

  testing::DtlsKeyedVoiceChannel keyed(&thread_, &session_);
  testing::PairedTransportChannel* rtp = keyed.rtp();
  ASSERT_TRUE(rtp != nullptr);
  FakeVoiceMediaChannel* media = keyed.media();
  // |role| is the channel's own role. As client it has to send with the client key, bytes 0 to 15,
  // and the client salt, bytes 32 to 45, and receive with the server's, bytes 16 to 31 and 46 to
  // 59.
  rtp->SetDtls(true, role, kCsAesCm128HmacSha1_80, material);
  ASSERT_TRUE(keyed.Negotiate());
  // Made writable only after keys and negotiation are in place, and before the first packet is
  // sent.
  rtp->SetWritable(true);
  ASSERT_TRUE(keyed.channel()->secure_dtls());

  for (uint16_t seq : {1, 2})
    ASSERT_TRUE(media->SendRtp(Rtp(seq, 0xCAFE).data(), Rtp(seq, 0xCAFE).size()));
  // Exactly the two media packets may have gone out, since each recorded packet is given to the
  // peer as RTP below.
  ASSERT_EQ(2u, rtp->sent().size());

  Peer peer;
  peer.Add("profile", "80");
  // The peer is told the channel's role, not its own, and takes the opposite half for sending. For
  // "client" it protects with the server key and salt and unprotects with the client's.
  peer.Add("dtls_keys", std::string(role == rtc::SSL_CLIENT ? "client" : "server") +
                            " " + Hex(material));
  for (const std::string& sent : rtp->sent())
    peer.Add("unprotect_rtp", Hex(sent));
  peer.Add("protect_rtp", Hex(Rtp(7, 0xBEEF)));
  const std::vector<std::string> results = peer.Run();
  // Two packets unprotected and one protected.
  ASSERT_EQ(3u, results.size());
  EXPECT_EQ("ok " + Hex(Rtp(1, 0xCAFE)), results[0]);
  EXPECT_EQ("ok " + Hex(Rtp(2, 0xCAFE)), results[1]);

  ASSERT_EQ(0u, results[2].find("ok ")) << results[2];
  // Puts the peer's packet in at the transport, so it passes through the channel's own receive
  // path and not just the filter. The media channel must end up with the exact clear packet.
  rtp->Deliver(Unhex(results[2].substr(3)));
  ASSERT_EQ(1u, media->rtp_packets().size());
  EXPECT_EQ(Rtp(7, 0xBEEF), media->rtp_packets()[0]);
}

// Both roles are run, because a channel that took the same half whatever its role would still pass
// one of them.
INSTANTIATE_TEST_SUITE_P(Roles,
                         DtlsKeyedChannelAgainstPylibsrtpTest,
                         ::testing::Values(rtc::SSL_CLIENT, rtc::SSL_SERVER));

}  // namespace
}  // namespace cricket
