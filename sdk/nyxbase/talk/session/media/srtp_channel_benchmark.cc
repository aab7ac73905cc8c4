// SRTP of 1200-byte RTP packets: protect and unprotect through our filter
// against libsrtp2 called directly on the same packets with the same
// policy; and, beside them, the whole channel path (media channel ->
// channel -> transport -> peer channel -> media channel) with DTLS keys.

#include <srtp2/srtp.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/srtpfilter.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

const size_t kPacketSize = 1200;
// Spare bytes behind the packet for what protection appends: the 80-bit tag turns 1200 bytes into
// 1210, well inside the buffer's 1264.
const size_t kRoom = 64;

// Byte i is seed + 13 * i cut to eight bits, so Key(1) begins 1, 14, 27. The same seed gives the
// same key again, and different seeds give different keys.
std::string Key(uint8_t seed) {
  std::string key(kSrtpMasterKeyLen, '\0');
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(seed + 13 * i);
  return key;
}

// A fixed RTP packet: version 2 without padding, extension or CSRCs, payload type 100, SSRC 0x42,
// timestamp 0. The payload starts after the 12-byte header. The type has to agree with the codec
// that BM_ChannelPath negotiates.
std::vector<uint8_t> Packet() {
  std::vector<uint8_t> p(kPacketSize + kRoom, 0);
  p[0] = 0x80;
  p[1] = 100;
  p[11] = 0x42;
  for (size_t i = 12; i < kPacketSize; ++i)
    p[i] = static_cast<uint8_t>(i);
  return p;
}

// Writes the sequence number in network order: 0x1234 becomes 0x12 at byte 2 and 0x34 at byte 3.
void SetSeq(uint8_t* p, uint16_t seq) {
  p[2] = static_cast<uint8_t>(seq >> 8);
  p[3] = static_cast<uint8_t>(seq);
}

void BM_SrtpFilter(benchmark::State& state) {
  const std::string k1 = Key(1), k2 = Key(2);
  SrtpFilter sender, receiver;
  sender.SetRtpParams(
      kCsAesCm128HmacSha1_80, reinterpret_cast<const uint8_t*>(k1.data()), 30,
      kCsAesCm128HmacSha1_80, reinterpret_cast<const uint8_t*>(k2.data()), 30);
  // The keys are crossed: k1 is the sender's send key and the receiver's receive key. k2 covers
  // the other direction, which the loop does not use.
  receiver.SetRtpParams(
      kCsAesCm128HmacSha1_80, reinterpret_cast<const uint8_t*>(k2.data()), 30,
      kCsAesCm128HmacSha1_80, reinterpret_cast<const uint8_t*>(k1.data()), 30);
  const std::vector<uint8_t> clear = Packet();
  std::vector<uint8_t> buffer(clear);
  uint16_t seq = 0;
  for (auto _ : state) {
    // Protection works in place, so the clear packet is copied in again each time. The direct
    // benchmark makes the same copy, which keeps the two loops comparable.
    memcpy(buffer.data(), clear.data(), kPacketSize);
    // A new number for each packet keeps the receiver's replay check from refusing it. After 65535
    // the 16-bit counter wraps to 0, which SRTP follows with its rollover counter.
    SetSeq(buffer.data(), ++seq);
    int len = 0, out = 0;
    if (!sender.ProtectRtp(buffer.data(), kPacketSize,
                           static_cast<int>(buffer.size()), &len) ||
        !receiver.UnprotectRtp(buffer.data(), len, &out)) {
      state.SkipWithError("SRTP failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  // Counts the 1200 clear bytes once per iteration, although each packet is both protected and
  // unprotected.
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}
BENCHMARK(BM_SrtpFilter);

// Makes a libsrtp2 session for one direction, with the same suite for RTP and RTCP. The caller
// releases it with srtp_dealloc.
srtp_t NewSession(const std::string& key, srtp_ssrc_type_t type) {
  srtp_policy_t policy;
  // Zeroing also leaves the policy's next pointer null, which ends the list that srtp_create
  // walks.
  memset(&policy, 0, sizeof(policy));
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  policy.ssrc.type = type;
  // libsrtp2 wants a non-const pointer here, hence the cast. |key| has to live until srtp_create
  // has returned.
  policy.key = reinterpret_cast<unsigned char*>(const_cast<char*>(key.data()));
  policy.window_size = 1024;
  policy.allow_repeat_tx = 1;
  srtp_t session = nullptr;
  srtp_create(&session, &policy);
  return session;
}

void BM_Libsrtp2Direct(benchmark::State& state) {
  // The library has to be initialised before srtp_create, and this function calls libsrtp2 without
  // making an SrtpSession.
  SrtpSession::InitLibrary();
  const std::string k1 = Key(1);
  srtp_t sender = NewSession(k1, ssrc_any_outbound);
  // One key is enough for both sessions, because packets go one way only.
  srtp_t receiver = NewSession(k1, ssrc_any_inbound);
  const std::vector<uint8_t> clear = Packet();
  std::vector<uint8_t> buffer(clear);
  uint16_t seq = 0;
  for (auto _ : state) {
    memcpy(buffer.data(), clear.data(), kPacketSize);
    SetSeq(buffer.data(), ++seq);
    // |len| is both input and output: 1200 goes in, srtp_protect raises it to 1210, and
    // srtp_unprotect brings it back to 1200.
    int len = kPacketSize;
    if (srtp_protect(sender, buffer.data(), &len) != srtp_err_status_ok ||
        srtp_unprotect(receiver, buffer.data(), &len) != srtp_err_status_ok) {
      state.SkipWithError("libsrtp2 failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kPacketSize);
  srtp_dealloc(sender);
  srtp_dealloc(receiver);
}
BENCHMARK(BM_Libsrtp2Direct);

// A media channel that only counts what arrives.
class CountingVoiceMediaChannel : public FakeVoiceMediaChannel {
 public:
  CountingVoiceMediaChannel() : FakeVoiceMediaChannel(AudioOptions()) {}
  // Does not call the base class, so a received packet costs one increment and nothing is stored,
  // however long the run.
  void OnPacketReceived(rtc::Buffer*, const rtc::PacketTime&) override {
    ++received;
  }
  int64_t received = 0;
};

void BM_ChannelPath(benchmark::State& state) {
  rtc::Thread thread;
  rtc::ScopedCurrentThread current(&thread);
  // Both ends share one thread, so the timing contains no switch between threads.
  testing::ChannelSession session1(&thread, &thread),
      session2(&thread, &thread);
  CountingVoiceMediaChannel* media1 = new CountingVoiceMediaChannel;
  CountingVoiceMediaChannel* media2 = new CountingVoiceMediaChannel;
  std::unique_ptr<VoiceChannel> channel1(
      new VoiceChannel(&thread, nullptr, media1, &session1, "a", false, true));
  std::unique_ptr<VoiceChannel> channel2(
      new VoiceChannel(&thread, nullptr, media2, &session2, "a", false, true));
  channel1->Init();
  channel2->Init();
  testing::PairedTransportChannel* rtp1 = session1.paired("a", 1);
  testing::PairedTransportChannel* rtp2 = session2.paired("a", 1);
  testing::PairedTransportChannel::Connect(rtp1, rtp2);
  // Only rtp1 sends in the loop, so only its recording is turned off; a growing list of sent
  // packets would add to the time and memory measured.
  rtp1->SetRecordSent(false);
  // 60 bytes are two 16-byte keys and two 14-byte salts, one pair for each direction.
  std::string material(60, '\0');
  for (size_t i = 0; i < material.size(); ++i)
    material[i] = static_cast<char>(i * 7);
  // Both ends get the same material but opposite roles, so what the client end sends with is what
  // the server end receives with.
  rtp1->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, material);
  rtp2->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, material);
  AudioContentDescription content;
  content.AddCodec(AudioCodec(100, "opus", 48000, 0, 2, 0));
  // One offer and answer in signalling order: each side sees the offer before the answer, with
  // channel1 as the offerer.
  channel1->SetLocalContent(&content, CA_OFFER, nullptr);
  channel2->SetRemoteContent(&content, CA_OFFER, nullptr);
  channel2->SetLocalContent(&content, CA_ANSWER, nullptr);
  channel1->SetRemoteContent(&content, CA_ANSWER, nullptr);
  rtp1->SetWritable(true);
  rtp2->SetWritable(true);

  std::vector<uint8_t> packet = Packet();
  uint16_t seq = 0;
  for (auto _ : state) {
    SetSeq(packet.data(), ++seq);
    media1->SendRtp(packet.data(), kPacketSize);
  }
  // One missing packet is enough to void the result, since a path that drops packets would look
  // faster than it is. Packets must have arrived by the end of the loop to be counted.
  if (media2->received != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("packets lost on the channel path");
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}
BENCHMARK(BM_ChannelPath);

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* filter = reporter.Find("BM_SrtpFilter");
  const rtc::MedianReporter::Figures* direct =
      reporter.Find("BM_Libsrtp2Direct");
  const rtc::MedianReporter::Figures* path = reporter.Find("BM_ChannelPath");
  // A ratio is printed only if both benchmarks have figures, and the time check avoids a division
  // by zero. Times are divided direct by filter: 2.0 against 2.5 gives 0.800, so a lower ratio
  // means more overhead.
  if (filter && direct && filter->real_time > 0) {
    printf("ratio libsrtp2/filter (1.0 = as fast as libsrtp2 alone): %.3f\n",
           direct->real_time / filter->real_time);
  }
  if (path && direct && path->real_time > 0) {
    printf("ratio libsrtp2/channel path: %.3f\n",
           direct->real_time / path->real_time);
  }
  return 0;
}
