// recbox's own copy of the runtime base traces its socket servers at verbose.

#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

std::string Address(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

int CountContaining(const std::vector<std::string>& lines,
                    const std::string& text) {
  int n = 0;
  for (const std::string& line : lines)
    n += line.find(text) != std::string::npos;
  return n;
}

TEST(RecboxRuntimeCopyTest, TracesServerSignalerAndEachDispatcherOnce) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  std::string server;
  {
    rtc::PhysicalSocketServer ss;
    server = Address(&ss);
    rtc::AsyncSocket* socket = ss.CreateAsyncSocket(2, SOCK_DGRAM);
    ASSERT_NE(nullptr, socket);
    rtc::Dispatcher* dispatcher = dynamic_cast<rtc::Dispatcher*>(socket);
    ASSERT_NE(nullptr, dispatcher);
    // Already present: neither added again nor traced.
    ss.Add(dispatcher);
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_EQ(1, CountContaining(
                     lines, server + ": rtc::PhysicalSocketServer::"
                                     "PhysicalSocketServer: PhysicalSocketServer"));
    EXPECT_EQ(1, CountContaining(lines, ": rtc::Signaler::Signaler: Signaler"));
    EXPECT_EQ(1, CountContaining(lines, server + ": Dispatcher add: " +
                                            Address(dispatcher)));
    // The signaler and the socket.
    EXPECT_EQ(2, CountContaining(lines, server + ": Dispatcher add: "));
    delete socket;
  }
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(1, CountContaining(lines, ": rtc::Signaler::~Signaler: ~Signaler"));
  EXPECT_EQ(1, CountContaining(
                   lines, server + ": rtc::PhysicalSocketServer::"
                                   "~PhysicalSocketServer: ~PhysicalSocketServer"));
}

}  // namespace
