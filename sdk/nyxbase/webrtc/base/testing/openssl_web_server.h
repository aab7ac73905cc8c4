#pragma once

#include <stdlib.h>
#include <string.h>

#include <string>

#include "webrtc/base/testing/openssl_tool.h"

namespace rtc {

// `openssl s_server -www` on 127.0.0.1 (a free port) with a certificate for
// "localhost" and 127.0.0.1 that a test CA of the openssl tool signed: the
// HTTPS peer of the TLS client tests. The server and its folder go with the
// object. error() says why it did not start.
class OpenSSLWebServer {
 public:
  OpenSSLWebServer() {
    if (!folder_.ok()) {
      error_ = "no temporary folder";
      return;
    }
    LocalhostCertificates certs;
    if (!MakeLocalhostCertificates(&folder_, &certs)) {
      error_ = "the openssl tool made no certificates";
      return;
    }
    ca_pem_ = certs.ca_pem;
    static const char kAccept[] = "ACCEPT 127.0.0.1:";
    if (!process_.Start({"s_server", "-accept", "127.0.0.1:0", "-cert",
                         certs.server_cert, "-key", certs.server_key, "-www"},
                        folder_.Path("s_server.log")) ||
        !process_.WaitForOutput(kAccept, 10000)) {
      error_ = "s_server did not start: " + process_.Output();
      return;
    }
    const std::string output = process_.Output();
    port_ = atoi(output.c_str() + output.find(kAccept) + strlen(kAccept));
    if (port_ <= 0)
      error_ = "no port in the output of s_server: " + output;
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // The PEM file of the CA that signed the server's certificate.
  const std::string& ca_pem() const { return ca_pem_; }

 private:
  TempFolder folder_;
  OpenSSLToolProcess process_;
  std::string ca_pem_;
  std::string error_;
  int port_ = 0;
};

}  // namespace rtc
