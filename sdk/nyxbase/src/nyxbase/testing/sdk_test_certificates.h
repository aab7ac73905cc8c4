#pragma once

// Certificates for TLS servers of tests outside nyxbase: a test authority
// and a server certificate that it signed, as PEM texts to write into the
// files a server (openssl s_server, a Python fixture) reads.

#include <string>
#include <vector>

#include "nyx_export.h"

namespace rtcbase {
namespace testing {

struct SdkTestCertificates {
  std::string caPem;    // The authority's certificate: what clients trust.
  std::string certPem;  // The server's certificate.
  std::string keyPem;   // The server's private key, unencrypted PKCS#8.
};

// RSA-2048 keys; the server's certificate names |dnsNames| (the first also
// as common name) and is valid from an hour ago for a day. False when a
// step fails.
NYXBASE_API bool MakeTestCertificates(const std::vector<std::string>& dnsNames,
                                      SdkTestCertificates* out);

}  // namespace testing
}  // namespace rtcbase
