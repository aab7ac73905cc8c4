// Parsing a full connectivity check with its integrity and fingerprint
// checks, against the bare cost of those checks: OpenSSL's one-shot
// HMAC-SHA1 and the CRC-32 over the same bytes. The ratio says how much the
// message code adds on top of the cryptography.

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include <benchmark/benchmark.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/crc32.h"
#include "webrtc/ice/base/stun.h"

namespace {

const char kPassword[] = "rpassword-rpassword-rpas";

// A check as a controlling agent sends it.
std::string BindingRequest() {
  cricket::IceStunMessage msg;
  msg.SetType(cricket::STUN_BINDING_REQUEST);
  msg.SetTransactionID("0123456789ab");
  msg.AddAttribute(new cricket::StunByteStringAttribute(
      cricket::STUN_ATTR_USERNAME, "rfragrfragrfrag1:lfraglfraglfrag1"));
  msg.AddAttribute(new cricket::StunUInt32Attribute(
      cricket::STUN_ATTR_RETRANSMIT_COUNT, 0));
  msg.AddAttribute(new cricket::StunUInt64Attribute(
      cricket::STUN_ATTR_ICE_CONTROLLING, 0x1122334455667788ull));
  msg.AddAttribute(
      new cricket::StunByteStringAttribute(cricket::STUN_ATTR_USE_CANDIDATE));
  msg.AddAttribute(
      new cricket::StunUInt32Attribute(cricket::STUN_ATTR_PRIORITY, 0x6e7f1eff));
  msg.AddMessageIntegrity(kPassword);
  msg.AddFingerprint();
  rtc::ByteBuffer buf;
  msg.Write(&buf);
  return std::string(buf.Data(), buf.Length());
}

void BM_ParseAndValidate(benchmark::State& state) {
  const std::string bytes = BindingRequest();
  for (auto _ : state) {
    bool ok = cricket::StunMessage::ValidateFingerprint(bytes.data(),
                                                        bytes.size()) &&
              cricket::StunMessage::ValidateMessageIntegrity(
                  bytes.data(), bytes.size(), kPassword);
    cricket::IceStunMessage msg;
    rtc::ByteBuffer buf(bytes.data(), bytes.size());
    ok = ok && msg.Read(&buf);
    benchmark::DoNotOptimize(ok);
    if (!ok)
      state.SkipWithError("the request did not validate");
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseAndValidate);

// The same HMAC and CRC over the same spans, and nothing else.
void BM_HmacSha1AndCrc32Only(benchmark::State& state) {
  const std::string bytes = BindingRequest();
  const size_t hmac_span = bytes.size() - 8 - 24;
  const size_t crc_span = bytes.size() - 8;
  for (auto _ : state) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    HMAC(EVP_sha1(), kPassword, sizeof(kPassword) - 1,
         reinterpret_cast<const unsigned char*>(bytes.data()), hmac_span, mac,
         &mac_len);
    uint32_t crc = rtc::ComputeCrc32(bytes.data(), crc_span);
    benchmark::DoNotOptimize(mac);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_HmacSha1AndCrc32Only);

}  // namespace

BENCHMARK_MAIN();
