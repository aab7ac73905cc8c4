/*
 * Builds X.509 certificates straight from OpenSSL calls and can pair one with its key as an
 * SSLIdentity. For a chain, first make an authority with is_ca set and a null issuer, then pass
 * that certificate and its key as issuer for the others. Failures travel through a single flag to
 * one cleanup path, and the result is null.
 */
#pragma once

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

#include "webrtc/base/opensslidentity.h"

namespace rtc {

// Certificates that tests of TLS verification need and SSLIdentity cannot
// make: signed by a test authority, with DNS alternative names (any bytes,
// zeros included) and a chosen common name.
struct TestCertificateOptions {
  std::string common_name;
  std::vector<std::string> dns_names;
  bool is_ca = false;
  // Validity relative to now, in seconds.
  long not_before = -60 * 60;
  // A negative value gives an expired certificate: with -60 and the default start it was valid
  // from an hour ago until a minute ago.
  long not_after = 60 * 60 * 24;
};

// A new certificate for |subject_key|, signed by |issuer_key| under
// |issuer|'s name (self-signed when |issuer| is null). The caller frees it;
// null on failure.
inline X509* MakeTestCertificate(EVP_PKEY* subject_key,
                                 const TestCertificateOptions& options,
                                 X509* issuer,
                                 EVP_PKEY* issuer_key) {
  X509* x509 = X509_new();
  X509_NAME* name = X509_NAME_new();
  BIGNUM* serial = BN_new();
  GENERAL_NAMES* alt_names = nullptr;
  // Version numbers count from zero, so 2 means v3, which extensions require. The chain stops at
  // the first call that fails. A serial of at most 63 random bits stays positive and within 8
  // bytes, and makes certificates under one issuer name differ.
  bool ok = x509 && name && serial && X509_set_version(x509, 2) &&
            BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) &&
            BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x509)) &&
            X509_set_pubkey(x509, subject_key) &&
            X509_NAME_add_entry_by_NID(
                name, NID_commonName, MBSTRING_UTF8,
                reinterpret_cast<const unsigned char*>(options.common_name.data()),
                static_cast<int>(options.common_name.size()), -1, 0) &&
            X509_set_subject_name(x509, name) &&
            X509_set_issuer_name(
                x509, issuer ? X509_get_subject_name(issuer) : name) &&
            X509_gmtime_adj(X509_getm_notBefore(x509), options.not_before) &&
            X509_gmtime_adj(X509_getm_notAfter(x509), options.not_after);
  if (ok && options.is_ca) {
    BASIC_CONSTRAINTS* constraints = BASIC_CONSTRAINTS_new();
    ok = constraints != nullptr;
    if (ok) {
      constraints->ca = 1;
      // The 1 after the constraints marks the extension critical; the alternative names below are
      // added with 0, not critical.
      ok = X509_add1_ext_i2d(x509, NID_basic_constraints, constraints, 1,
                             X509V3_ADD_DEFAULT) == 1;
    }
    BASIC_CONSTRAINTS_free(constraints);
  }
  if (ok && !options.dns_names.empty()) {
    alt_names = GENERAL_NAMES_new();
    ok = alt_names != nullptr;
    for (size_t i = 0; ok && i < options.dns_names.size(); ++i) {
      GENERAL_NAME* entry = GENERAL_NAME_new();
      ASN1_IA5STRING* text = ASN1_IA5STRING_new();
      // The explicit length keeps embedded zeros: a name of "a", a zero byte and "b" is stored as
      // 3 bytes rather than cut after the first.
      ok = entry && text &&
           ASN1_STRING_set(text, options.dns_names[i].data(),
                           static_cast<int>(options.dns_names[i].size()));
      if (ok) {
        // From here the entry owns the text, so the pointer is cleared to keep the free below from
        // releasing it twice. A successful push hands the entry to the list in the same way; if
        // the push fails, the entry is still ours and is freed along with its text.
        GENERAL_NAME_set0_value(entry, GEN_DNS, text);
        text = nullptr;
        ok = sk_GENERAL_NAME_push(alt_names, entry) > 0;
        if (ok)
          entry = nullptr;
      }
      ASN1_IA5STRING_free(text);
      GENERAL_NAME_free(entry);
    }
    // The extension holds an encoded copy, so the list remains ours to free.
    ok = ok && X509_add1_ext_i2d(x509, NID_subject_alt_name, alt_names, 0,
                                 X509V3_ADD_DEFAULT) == 1;
  }
  // Signing comes last because the signature covers the names, validity and extensions set above;
  // a later change would invalidate it.
  ok = ok && X509_sign(x509, issuer_key, EVP_sha256()) > 0;
  // These frees accept null, so they also serve when an allocation failed early.
  GENERAL_NAMES_free(alt_names);
  BN_free(serial);
  X509_NAME_free(name);
  if (!ok) {
    X509_free(x509);
    return nullptr;
  }
  return x509;
}

inline std::string CertificateToPem(X509* x509) {
  return OpenSSLCertificate(x509).ToPEMString();
}

// An identity over |key| (shared) and a certificate made as above.
inline SSLIdentity* MakeTestIdentity(const OpenSSLKeyPair& key,
                                     const TestCertificateOptions& options,
                                     X509* issuer,
                                     EVP_PKEY* issuer_key) {
  X509* x509 = MakeTestCertificate(key.pkey(), options, issuer, issuer_key);
  if (!x509)
    return nullptr;
  // The identity is built from PEM text, so the certificate made here can be freed whatever the
  // outcome.
  SSLIdentity* identity = SSLIdentity::FromPEMStrings(
      key.PrivateKeyToPEMString(), CertificateToPem(x509));
  X509_free(x509);
  return identity;
}

}  // namespace rtc
