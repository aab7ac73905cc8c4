#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>

namespace rtc {

// A last word on a certificate the TLS library rejected: true accepts it.
typedef bool (*VerificationCallback)(X509* cert);

// Initialises the TLS library, seeds its random generator and keeps
// |callback| (may be null) for the TLS socket adapter's chain verification.
// False when the library cannot be initialised.
bool InitializeSSL(VerificationCallback callback = nullptr);

// Frees what the TLS library keeps for the calling thread (its error queue,
// its random generators); the library makes them again if the thread calls
// it later. For a thread that calls the library now and then and lives as
// long as the process, so that nothing of the library stays behind it.
void ReleaseSSLThreadState();

namespace openssl {

// The callback given to InitializeSSL, null when none was.
VerificationCallback CustomVerificationCallback();

// Logs every error left in the library's error queue of this thread, one
// line each as |prefix| ": " text, and empties the queue.
void LogSSLErrors(const std::string& prefix);

// Whether |cert| names |host|: a DNS subject alternative name (letters
// compare ignoring case; a wildcard only as the whole left-most label), or,
// in a certificate without DNS names, a common name equal to |host| ignoring
// case. Names with an embedded zero byte never match.
bool CertificateMatchesHost(X509* cert, const std::string& host);

// The host-name check of a TLS connection: false without a host or without a
// peer certificate, otherwise whether the peer certificate names |host|.
// With |ignore_bad_cert| a mismatch is logged and let through.
bool VerifyServerName(SSL* ssl, const char* host, bool ignore_bad_cert);

}  // namespace openssl
}  // namespace rtc
