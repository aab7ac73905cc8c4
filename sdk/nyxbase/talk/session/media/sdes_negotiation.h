#pragma once

// The SDES crypto attributes of offers and answers. Keys come from the
// cryptographic generator and are never logged.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/session/media/mediacontentdescription.h"

namespace cricket {

extern const char kInlineKeyPrefix[];

// "inline:" and 40 random Base64 characters (30 bytes of SRTP master key
// and salt). False when the random source fails.
bool MakeCryptoParams(int32_t tag,
                      const std::string& cipher_suite,
                      CryptoParams* crypto);

// One crypto per suite, tagged 0, 1, 2 ... in suite order; all or none.
bool AddNewCryptos(const std::vector<std::string>& cipher_suites,
                   MediaContentDescription* content);

// The answer's crypto for |offer|: the first offered AES_CM_128_HMAC_SHA1_80,
// or AES_CM_128_HMAC_SHA1_32 for unbundled audio, under the offered tag with
// a fresh key. False when none fits (or no key could be made).
bool SelectAnswerCrypto(const MediaContentDescription* offer,
                        bool bundle,
                        CryptoParams* crypto);

// The first crypto of |cryptos| with |crypto|'s tag and suite.
bool FindMatchingCrypto(const CryptoParamsVec& cryptos,
                        const CryptoParams& crypto,
                        CryptoParams* out);

// Removes from |target| each crypto whose suite |filter| lacks.
void PruneCryptos(const CryptoParamsVec& filter, CryptoParamsVec* target);

}  // namespace cricket
