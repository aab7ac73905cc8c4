#include "webrtc/base/opensslutility.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <string.h>

#include <atomic>

#include "webrtc/base/logging.h"

namespace rtc {
namespace {

std::atomic<VerificationCallback> g_custom_verify_callback{nullptr};

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A wildcard never reaches across a dot: "*.example.com" names
// "www.example.com" but not "a.b.example.com", and "*" alone names no
// dotted host at all.
bool MatchLabelPattern(const char* pattern,
                       const char* pattern_end,
                       const char* name,
                       const char* name_end) {
  while (pattern != pattern_end) {
    if (*pattern == '*') {
      ++pattern;
      // Try every run of the current label, the empty one included.
      for (const char* rest = name;; ++rest) {
        if (MatchLabelPattern(pattern, pattern_end, rest, name_end))
          return true;
        if (rest == name_end || *rest == '.')
          return false;
      }
    }
    if (name == name_end || LowerAscii(*pattern) != LowerAscii(*name))
      return false;
    ++pattern;
    ++name;
  }
  return name == name_end;
}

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

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  }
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
  const char* host_begin = host.data();
  const char* host_end = host_begin + host.size();

  for (int i = 0; i < X509_get_ext_count(cert); ++i) {
    X509_EXTENSION* extension = X509_get_ext(cert, i);
    if (OBJ_obj2nid(X509_EXTENSION_get_object(extension)) !=
        NID_subject_alt_name) {
      continue;
    }
    GENERAL_NAMES* names =
        static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(extension));
    if (!names)
      break;
    bool matched = false;
    for (int j = 0; j < sk_GENERAL_NAME_num(names) && !matched; ++j) {
      const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
      std::string dns_name;
      if (name->type != GEN_DNS || !Asn1Text(name->d.dNSName, &dns_name))
        continue;
      matched =
          MatchLabelPattern(dns_name.data(), dns_name.data() + dns_name.size(),
                            host_begin, host_end);
    }
    GENERAL_NAMES_free(names);
    if (matched)
      return true;
  }

  // No alternative name matched: the common name must equal the host, taken
  // literally (an asterisk there is no wildcard).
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
  return EqualIgnoringCase(common_name, host);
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
