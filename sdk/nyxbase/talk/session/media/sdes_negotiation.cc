/*
 * Creates, chooses and filters the SDES crypto records of an offer and its answer. An offer gets
 * its records from AddNewCryptos; an answer takes up one offered suite through SelectAnswerCrypto,
 * and both draw a fresh key in MakeCryptoParams. FindMatchingCrypto and PruneCryptos work on
 * existing lists and make no keys. No state is kept between calls.
 */
#include "talk/session/media/sdes_negotiation.h"

#include <algorithm>

#include "talk/session/media/mediasession.h"
#include "webrtc/base/helpers.h"

namespace cricket {

const char kInlineKeyPrefix[] = "inline:";

namespace {

const size_t kSrtpKeySaltBase64Length = 40;

bool HasSuite(const CryptoParamsVec& cryptos, const std::string& suite) {
  for (const CryptoParams& crypto : cryptos) {
    if (crypto.cipher_suite == suite)
      return true;
  }
  return false;
}

}  // namespace

bool MakeCryptoParams(int32_t tag,
                      const std::string& cipher_suite,
                      CryptoParams* crypto) {
  std::string key;
  // The key is drawn before |crypto| is touched, so a failed draw leaves the caller's record as it
  // was.
  if (!rtc::CreateRandomString(kSrtpKeySaltBase64Length, &key))
    return false;
  crypto->tag = tag;
  crypto->cipher_suite = cipher_suite;
  crypto->key_params = kInlineKeyPrefix + key;
  crypto->session_params.clear();
  return true;
}

bool AddNewCryptos(const std::vector<std::string>& cipher_suites,
                   MediaContentDescription* content) {
  // Collected locally first: if the third of three keys fails, |content| has not received the
  // first two.
  CryptoParamsVec cryptos;
  for (size_t i = 0; i < cipher_suites.size(); ++i) {
    CryptoParams crypto;
    if (!MakeCryptoParams(static_cast<int32_t>(i), cipher_suites[i], &crypto))
      return false;
    cryptos.push_back(crypto);
  }
  for (const CryptoParams& crypto : cryptos)
    content->AddCrypto(crypto);
  return true;
}

bool SelectAnswerCrypto(const MediaContentDescription* offer,
                        bool bundle,
                        CryptoParams* crypto) {
  const bool allow_32 = offer->type() == MEDIA_TYPE_AUDIO && !bundle;
  // The offer's order decides: for unbundled audio offered as _32 and then _80, the _32 record is
  // answered. A failed key draw ends the search without trying a later record.
  for (const CryptoParams& offered : offer->cryptos()) {
    if (offered.cipher_suite == CS_AES_CM_128_HMAC_SHA1_80 ||
        (allow_32 && offered.cipher_suite == CS_AES_CM_128_HMAC_SHA1_32)) {
      return MakeCryptoParams(offered.tag, offered.cipher_suite, crypto);
    }
  }
  return false;
}

bool FindMatchingCrypto(const CryptoParamsVec& cryptos,
                        const CryptoParams& crypto,
                        CryptoParams* out) {
  for (const CryptoParams& candidate : cryptos) {
    if (candidate.Matches(crypto)) {
      *out = candidate;
      return true;
    }
  }
  return false;
}

void PruneCryptos(const CryptoParamsVec& filter, CryptoParamsVec* target) {
  // Only the suite is compared, not the tag or the key. The survivors keep their order, and an
  // empty |filter| empties |target|.
  target->erase(std::remove_if(target->begin(), target->end(),
                               [&filter](const CryptoParams& crypto) {
                                 return !HasSuite(filter, crypto.cipher_suite);
                               }),
                target->end());
}

}  // namespace cricket
