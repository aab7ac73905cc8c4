/*
 * Has a store generate one identity on a worker thread, pumps the signalling thread until the
 * observer is answered, then checks the openssl tool's text dump of the certificate. Clock
 * readings around the request bound the validity dates.
 */
#include "talk/app/webrtc/dtlsidentitystore.h"

#include <time.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "talk/app/webrtc/testing/fakedtlsidentityobserver.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

// "Dec 17 04:42:23 2026 GMT" after |label| in the tool's text.
time_t DateAfter(const std::string& text, const std::string& label) {
  // A missing label or unreadable date gives 0, which fails the lower bounds checked below.
  size_t at = text.find(label);
  if (at == std::string::npos)
    return 0;
  struct tm tm = {};
  if (!strptime(text.c_str() + at + label.size(), "%b %d %H:%M:%S %Y", &tm))
    return 0;
  // The printed date is GMT; mktime would shift it by the local zone.
  return timegm(&tm);
}

// The identity the store makes, read back by the openssl tool.
TEST(DtlsIdentityStoreIntegrationTest, GeneratedCertificateAsOpenSslSeesIt) {
  rtc::TestThread signaling;
  rtc::Thread worker;
  worker.Start();
  DtlsIdentityStore store(signaling.thread(), &worker);
  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  const time_t before = time(nullptr);
  // Without Initialize there is no spare, so this request waits for a fresh generation.
  store.RequestIdentity(observer);
  ASSERT_TRUE(signaling.PumpUntil([&] { return observer->calls() == 1; },
                                  20000));
  const time_t after = time(nullptr);
  ASSERT_EQ(1u, observer->identities.size());

  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string pem = folder.Write(
      "cert.pem", observer->identities[0]->certificate().ToPEMString());
  ASSERT_TRUE(rtc::RunOpenSSLTool(
      &folder, "x509.txt",
      {"x509", "-in", pem, "-noout", "-serial", "-text"}));
  std::ifstream in(folder.Path("x509.txt"));
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();

  // ECDSA on P-256, the curve named rather than spelled out.
  EXPECT_NE(std::string::npos, text.find("Public-Key: (256 bit)")) << text;
  EXPECT_NE(std::string::npos, text.find("ASN1 OID: prime256v1")) << text;
  EXPECT_NE(std::string::npos, text.find("NIST CURVE: P-256")) << text;
  EXPECT_EQ(std::string::npos, text.find("Field Type")) << text;
  EXPECT_NE(std::string::npos, text.find("Issuer: CN = WebRTC")) << text;
  EXPECT_NE(std::string::npos, text.find("Subject: CN = WebRTC")) << text;
  EXPECT_NE(std::string::npos,
            text.find("Signature Algorithm: ecdsa-with-SHA256"))
      << text;
  // A random 64-bit serial: at most 16 hex digits, and not a small count.
  const size_t serial = text.find("serial=");
  ASSERT_NE(std::string::npos, serial) << text;
  // Skips the 7 characters of "serial=" and stops before the newline: "serial=1A2B" gives "1A2B".
  const std::string hex =
      text.substr(serial + 7, text.find('\n', serial) - serial - 7);
  EXPECT_LE(hex.size(), 16u) << hex;
  EXPECT_GE(hex.size(), 8u) << hex;

  const time_t not_before = DateAfter(text, "Not Before: ");
  const time_t not_after = DateAfter(text, "Not After : ");
  // Validity runs from one day (86400 s) before generation to 30 days (2592000 s) after, with a
  // second's slack. With before 1000000 and after 1000003, not_before must lie in 913599 to
  // 913604.
  EXPECT_GE(not_before, before - 86400 - 1) << text;
  EXPECT_LE(not_before, after - 86400 + 1) << text;
  EXPECT_GE(not_after, before + 2592000 - 1) << text;
  EXPECT_LE(not_after, after + 2592000 + 1) << text;
  // Answering the request made the store start two spares. Stopping the worker first ends its
  // posts; the pump then handles results and deletes jobs already handed back.
  worker.Stop();
  signaling.PumpBriefly();
}

}  // namespace
}  // namespace webrtc
