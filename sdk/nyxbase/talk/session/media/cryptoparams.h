#pragma once

// One SDES crypto attribute of a media description.

#include <stdint.h>

#include <string>

namespace cricket {

struct CryptoParams {
  CryptoParams() : tag(0) {}
  CryptoParams(int32_t t,
               const std::string& cs,
               const std::string& kp,
               const std::string& sp)
      : tag(t), cipher_suite(cs), key_params(kp), session_params(sp) {}

  // Equal tags and suites; the keys differ between offer and answer.
  bool Matches(const CryptoParams& params) const {
    return tag == params.tag && cipher_suite == params.cipher_suite;
  }

  int32_t tag;
  std::string cipher_suite;
  std::string key_params;  // Holds the key: never logged.
  std::string session_params;
};

}  // namespace cricket
