/*
 * Checks closing a descriptor and wrapping one in a C stream against a real temporary file, which
 * the fixture opens before each of its tests and unlinks afterwards; the test body itself closes
 * the descriptor.
 */
#include "webrtc/base/platform_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

class PlatformFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/platform_file_unittest_XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_NE(-1, fd_);
    // mkstemp has replaced the Xs in place, so the real path is known only now.
    path_ = name;
  }
  void TearDown() override { unlink(path_.c_str()); }

  // Opens the path afresh, so it sees only what has reached the file: the writing stream must be
  // closed or flushed first.
  std::string ReadBack() {
    std::string text;
    FILE* f = fopen(path_.c_str(), "r");
    char buf[64];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
      text.append(buf, n);
    fclose(f);
    return text;
  }

  int fd_ = -1;
  std::string path_;
};

TEST_F(PlatformFileTest, FdopenWritesThroughTheDescriptor) {
  FILE* f = FdopenPlatformFileForWriting(fd_);
  ASSERT_NE(nullptr, f);
  fputs("written", f);
  EXPECT_EQ(0, fclose(f));  // closes the descriptor too
  EXPECT_EQ("written", ReadBack());
}

// Closing twice is not tested: another thread may reuse the number between.
TEST_F(PlatformFileTest, CloseReportsSuccess) {
  EXPECT_TRUE(ClosePlatformFile(fd_));
}

TEST(PlatformFileInvalidTest, InvalidDescriptorIsRefused) {
  EXPECT_EQ(nullptr, FdopenPlatformFileForWriting(kInvalidPlatformFileValue));
  EXPECT_FALSE(ClosePlatformFile(kInvalidPlatformFileValue));
}

}  // namespace
}  // namespace rtc
