/*
 * Checks the password holder through its public calls: copying out with and without a terminator,
 * raw copies, URL encoding, independence of copies, and streaming. Password builds a holder from
 * test characters, and Contents turns what CopyTo wrote into a string that shows untouched bytes
 * as '#'. Expected values therefore end in '#' where no terminator was requested.
 */
#include "webrtc/base/cryptstring.h"

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

CryptString Password(const char* data, size_t len) {
  // The temporary implementation is destroyed when this statement ends; the result keeps its own
  // copy.
  return CryptString(MemoryCryptStringImpl(data, len));
}
CryptString Password(const std::string& text) {
  return Password(text.data(), text.size());
}

// What CopyTo writes, with a guard byte after the room it may use.
std::string Contents(const CryptString& password, bool nullterminate) {
  // Room for the characters, the terminator and the guard. "hunter2" gets nine bytes, of which
  // eight are returned: "hunter2#" without the terminator.
  std::vector<char> buffer(password.GetLength() + 2, '#');
  password.CopyTo(buffer.data(), nullterminate);
  EXPECT_EQ('#', buffer.back()) << "wrote past the terminator";
  return std::string(buffer.data(), buffer.size() - 1);
}

TEST(CryptStringTest, EmptyPasswordWritesOnlyTheTerminator) {
  const CryptString empty;
  EXPECT_EQ(0u, empty.GetLength());
  EXPECT_EQ(std::string(1, '\0'), Contents(empty, true));
  EXPECT_EQ("#", Contents(empty, false));
  EXPECT_EQ("", empty.UrlEncode());

  std::vector<unsigned char> raw = {1, 2, 3};
  empty.CopyRawTo(&raw);
  EXPECT_TRUE(raw.empty());

  const CryptString copy(empty);
  EXPECT_EQ(0u, copy.GetLength());
}

TEST(CryptStringTest, HeldPasswordCopiesOutExactly) {
  // The zero in the middle needs the explicit length; code that stopped at the first zero would
  // yield only four characters.
  const CryptString password = Password("s3cr\0t", 6);
  ASSERT_EQ(6u, password.GetLength());
  EXPECT_EQ(std::string("s3cr\0t\0", 7), Contents(password, true));
  EXPECT_EQ(std::string("s3cr\0t#", 7), Contents(password, false));

  // Longer than the password, so old bytes left behind would show in the comparison.
  std::vector<unsigned char> raw = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  password.CopyRawTo(&raw);
  EXPECT_EQ(std::string("s3cr\0t", 6), std::string(raw.begin(), raw.end()));
}

TEST(CryptStringTest, CopiesAreIndependentOfTheOriginal) {
  // Declared outside the block so that it outlives the original it is assigned from.
  CryptString copy;
  {
    CryptString original = Password("hunter2");
    copy = original;
    CryptString constructed(original);
    original.Clear();
    EXPECT_EQ(0u, original.GetLength());
    EXPECT_EQ(std::string("hunter2#"), Contents(constructed, false));
  }
  EXPECT_EQ(std::string("hunter2#"), Contents(copy, false));

  // Assigning a password to itself keeps it.
  CryptString& alias = copy;
  copy = alias;
  EXPECT_EQ(std::string("hunter2#"), Contents(copy, false));
}

TEST(CryptStringTest, UrlEncodeEscapesAllButUnreservedCharacters) {
  EXPECT_EQ("aZ09-._~", Password("aZ09-._~").UrlEncode());
  // The percent sign is itself escaped, and \xff covers a byte that is negative where char is
  // signed.
  EXPECT_EQ("p%40ss%20w%2Frd%3A%25%FF",
            Password("p@ss w/rd:%\xff").UrlEncode());
}

TEST(CryptStringTest, LogFormIsStars) {
  const CryptString password = Password("hunter2");
  std::ostringstream os;
  os << password;
  EXPECT_EQ("***", os.str());

  LogCapture capture(LS_SENSITIVE);
  LOG(LS_INFO) << "proxy password " << password;
  EXPECT_TRUE(capture.Contains("proxy password ***"));
  EXPECT_FALSE(capture.Contains("hunter2"));
}

}  // namespace
}  // namespace rtc
