#include "webrtc/base/sslidentity.h"

#include "webrtc/base/base64.h"
#include "webrtc/base/opensslidentity.h"

namespace rtc {

namespace {
const size_t kPemLineLength = 64;
}  // namespace

SSLCertChain::SSLCertChain(std::vector<SSLCertificate*> certs) {
  for (SSLCertificate* cert : certs)
    certs_.emplace_back(cert);
}

SSLCertChain::~SSLCertChain() {}

SSLIdentity* SSLIdentity::Generate(const std::string& common_name,
                                   KeyType key_type) {
  return OpenSSLIdentity::Generate(common_name, key_type);
}

SSLIdentity* SSLIdentity::FromPEMStrings(const std::string& private_key,
                                         const std::string& certificate) {
  return OpenSSLIdentity::FromPEMStrings(private_key, certificate);
}

std::string SSLIdentity::DerToPem(const std::string& pem_type,
                                  const unsigned char* data,
                                  size_t length) {
  std::string b64;
  Base64::Encode(data, length, &b64);

  std::string result = "-----BEGIN " + pem_type + "-----\n";
  for (size_t pos = 0; pos < b64.size(); pos += kPemLineLength) {
    result.append(b64, pos, kPemLineLength);
    result += "\n";
  }
  result += "-----END " + pem_type + "-----\n";
  return result;
}

}  // namespace rtc
