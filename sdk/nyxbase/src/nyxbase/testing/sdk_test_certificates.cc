#include "src/nyxbase/testing/sdk_test_certificates.h"

#include <memory>

#include "webrtc/base/testing/test_certificates.h"

namespace rtcbase {
namespace testing {

bool MakeTestCertificates(const std::vector<std::string>& dnsNames,
                          SdkTestCertificates* out) {
  if (!out || dnsNames.empty())
    return false;
  std::unique_ptr<rtc::OpenSSLKeyPair> ca_key(rtc::OpenSSLKeyPair::Generate());
  std::unique_ptr<rtc::OpenSSLKeyPair> server_key(
      rtc::OpenSSLKeyPair::Generate());
  if (!ca_key || !server_key)
    return false;
  rtc::TestCertificateOptions ca_options;
  ca_options.common_name = "nyx test authority";
  ca_options.is_ca = true;
  X509* ca = rtc::MakeTestCertificate(ca_key->pkey(), ca_options, nullptr,
                                      ca_key->pkey());
  if (!ca)
    return false;
  rtc::TestCertificateOptions server_options;
  server_options.common_name = dnsNames[0];
  server_options.dns_names = dnsNames;
  X509* server = rtc::MakeTestCertificate(server_key->pkey(), server_options,
                                          ca, ca_key->pkey());
  if (server) {
    out->caPem = rtc::CertificateToPem(ca);
    out->certPem = rtc::CertificateToPem(server);
    out->keyPem = server_key->PrivateKeyToPEMString();
  }
  X509_free(server);
  X509_free(ca);
  return server && !out->caPem.empty() && !out->certPem.empty() &&
         !out->keyPem.empty();
}

}  // namespace testing
}  // namespace rtcbase
