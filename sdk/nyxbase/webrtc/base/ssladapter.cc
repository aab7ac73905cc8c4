#include "webrtc/base/ssladapter.h"

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/openssladapter.h"

namespace rtc {
namespace {

// The operator's root certificates for adapters without their own file.
CriticalSection g_root_file_crit;
std::string* g_root_file = nullptr;

}  // namespace

SSLAdapter::SSLAdapter(AsyncSocket* socket)
    : AsyncSocketAdapter(socket), ignore_bad_cert_(false) {}

SSLAdapter::~SSLAdapter() = default;

SSLAdapter* SSLAdapter::Create(AsyncSocket* socket) {
  return new OpenSSLAdapter(socket);
}

void SSLAdapter::SetTrustedRootCertificateFile(const std::string& path) {
  CritScope lock(&g_root_file_crit);
  if (!g_root_file)
    g_root_file = new std::string;
  *g_root_file = path;
}

std::string SSLAdapter::TrustedRootCertificateFile() {
  CritScope lock(&g_root_file_crit);
  return g_root_file ? *g_root_file : std::string();
}

}  // namespace rtc
