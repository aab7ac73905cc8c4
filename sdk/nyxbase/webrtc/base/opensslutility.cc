#include "webrtc/base/opensslutility.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <string.h>

#include <atomic>

#include "webrtc/base/logging.h"
#include "webrtc/base/stringutils.h"

namespace rtc {
namespace {

std::atomic<VerificationCallback> g_custom_verify_callback{nullptr};

// The bytes of an ASN.1 text, or false when it holds a zero byte: such a
// name could pass for its prefix ("host.example\0.evil.example").
bool Asn1Text(const ASN1_STRING* text, std::string* out) {
  if (!text)
    return false;
  const char* data = reinterpret_cast<const char*>(ASN1_STRING_get0_data(text));
  const int length = ASN1_STRING_length(text);
  if (!data || length < 0 || memchr(data, 0, static_cast<size_t>(length)))
    return false;
  out->assign(data, static_cast<size_t>(length));
  return true;
}

}  // namespace

bool InitializeSSL(VerificationCallback callback) {
  if (!OPENSSL_init_ssl(
          OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
          nullptr)) {
    return false;
  }
  if (RAND_poll() != 1)
    return false;
  g_custom_verify_callback.store(callback);
  return true;
}

void ReleaseSSLThreadState() {
  OPENSSL_thread_stop();
}

namespace openssl {

VerificationCallback CustomVerificationCallback() {
  return g_custom_verify_callback.load();
}

void LogSSLErrors(const std::string& prefix) {
  char error_buf[200];
  unsigned long err;
  while ((err = ERR_get_error()) != 0) {
    ERR_error_string_n(err, error_buf, sizeof(error_buf));
    LOG(LS_ERROR) << prefix << ": " << error_buf << "\n";
  }
}

bool CertificateMatchesHost(X509* cert, const std::string& host) {
  if (!cert || host.empty())
    return false;
  // The DNS alternative names, by the library's rules: letters compare
  // ignoring case, and a wildcard is only ever the whole left-most label
  // ("*.example.com" names "www.example.com", not "a.b.example.com",
  // "example.com" or, as "f*.example.com" would, "foo.example.com"). A name
  // with an embedded zero byte never matches.
  const unsigned int flags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS |
                             X509_CHECK_FLAG_NEVER_CHECK_SUBJECT;
  if (X509_check_host(cert, host.data(), host.size(), flags, nullptr) == 1)
    return true;

  // The common name stands for the server only in a certificate without DNS
  // names, and only literally (an asterisk there is no wildcard).
  GENERAL_NAMES* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  bool has_dns_name = false;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i)
    has_dns_name |= sk_GENERAL_NAME_value(names, i)->type == GEN_DNS;
  GENERAL_NAMES_free(names);
  if (has_dns_name)
    return false;

  X509_NAME* subject = X509_get_subject_name(cert);
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index < 0)
    return false;
  std::string common_name;
  if (!Asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)),
                &common_name) ||
      common_name.size() > 255) {
    return false;
  }
  return EqualsIgnoreCase(common_name, host);
}

bool VerifyServerName(SSL* ssl, const char* host, bool ignore_bad_cert) {
  if (!host || !*host || !ssl)
    return false;
  X509* certificate = SSL_get1_peer_certificate(ssl);
  if (!certificate)
    return false;
  const bool ok = CertificateMatchesHost(certificate, host);
  X509_free(certificate);
  if (!ok && ignore_bad_cert) {
    LOG(LS_WARNING) << "TLS certificate check FAILED.  "
                    << "Allowing connection anyway.";
    return true;
  }
  return ok;
}

}  // namespace openssl
}  // namespace rtc
