// The test face as a test outside the library uses it.

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxbase/testing/sdk_test_certificates.h"

namespace rtcbase {
namespace testing {
namespace {

class SdkTestFaceTest : public RtThreadLayerTest {};

TEST_F(SdkTestFaceTest, DelayedWorkOnTheMainThreadFollowsTheFakeClock) {
  SdkFakeClock clock(0xFFFFFF00u);  // Crosses the 32-bit wrap.
  RtThread* main = RtThread::mainThread();
  EXPECT_GE(main->hostLoopFd(), 0);
  EXPECT_EQ(-1, RtThread::sdkThread()->hostLoopFd());

  RtAsyncInvoker invoker;
  std::atomic<int> ran(0);
  invoker.InvokeAsyncDelay(1000, main, [&ran] { ++ran; });
  EXPECT_TRUE(PumpMainThreadPending());
  clock.AdvanceMs(999);
  EXPECT_FALSE(PumpMainThreadUntil([&ran] { return ran.load() > 0; }, 50));
  clock.AdvanceMs(1);
  EXPECT_EQ(0xFFFFFF00u + 1000u, clock.TickMs());
  EXPECT_TRUE(PumpMainThreadUntil([&ran] { return ran.load() > 0; }));
  EXPECT_EQ(1, ran.load());
}

TEST_F(SdkTestFaceTest, OnlyTheMainThreadPumps) {
  RtThread::mainThread();
  bool pumped = true;
  bool pending = true;
  std::thread other([&] {
    pumped = PumpMainThreadUntil([] { return true; }, 10);
    pending = PumpMainThreadPending();
  });
  other.join();
  EXPECT_FALSE(pumped);
  EXPECT_FALSE(pending);
}

TEST_F(SdkTestFaceTest, LogCaptureKeepsLinesFromItsSeverityOn) {
  SdkLogCapture capture(LS_WARNING);
  RTLOG(LS_INFO) << "below";
  RTLOG(LS_WARNING) << "kept " << 1;
  RTLOG(LS_ERROR) << "kept " << 2;
  EXPECT_EQ((std::vector<std::string>{"kept 1", "kept 2"}), capture.Lines());
  EXPECT_EQ(2u, capture.Count("kept"));
  EXPECT_FALSE(capture.Contains("below"));
  capture.Clear();
  EXPECT_TRUE(capture.Messages().empty());
}

X509* ReadCertificate(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return x509;
}

TEST(SdkTestCertificatesTest, ServerCertificateIsSignedByTheAuthority) {
  SdkTestCertificates pems;
  EXPECT_FALSE(MakeTestCertificates({}, &pems));
  ASSERT_TRUE(MakeTestCertificates({"localhost", "127.0.0.1"}, &pems));
  EXPECT_EQ(0u, pems.keyPem.find("-----BEGIN PRIVATE KEY-----"));
  X509* ca = ReadCertificate(pems.caPem);
  X509* server = ReadCertificate(pems.certPem);
  ASSERT_TRUE(ca && server);
  EVP_PKEY* ca_key = X509_get0_pubkey(ca);
  EXPECT_EQ(1, X509_verify(server, ca_key));
  EXPECT_EQ(1, X509_check_host(server, "localhost", 0, 0, nullptr));
  EXPECT_EQ(1, X509_check_ca(ca));
  X509_free(server);
  X509_free(ca);
}

}  // namespace
}  // namespace testing
}  // namespace rtcbase
