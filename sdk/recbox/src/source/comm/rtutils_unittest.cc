#include "comm/rtutils.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "comm/argcheck.h"
#include "comm/formatters.h"
#include "comm/rtlogmessage.h"
#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace vexo {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void Touch(const std::string& path) {
  std::ofstream f(path);
  f << "x";
}

TEST(FormattersTest, DurationsSizesCountsAndCodecs) {
  struct {
    uint32_t ms;
    const char* text;
  } durations[] = {{0, "0ms"}, {999, "999ms"}, {1000, "1000ms"},
                   {1001, "1s"}, {1500, "1s"}, {61000, "61s"}};
  for (const auto& c : durations)
    EXPECT_EQ(c.text, duration2String(c.ms)) << c.ms;
  struct {
    uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0b"},        {1024, "1024b"},       {1030, "1.03k"},
               {2000, "2.00k"},  {1048576, "1048.58k"}, {1048577, "1.00m"},
               {3145728, "3.00m"}};
  for (const auto& c : sizes)
    EXPECT_EQ(c.text, size2String(c.bytes)) << c.bytes;
  EXPECT_EQ("4294967295", count2String(0xFFFFFFFFu));
  nyx::AudioCodecInst codec(114, "AAC", 16000, 1024, 1, 32000);
  // Channels come before the packet size.
  EXPECT_EQ("AAC 114 16000 1 1024 32000", codec2String(codec));
  EXPECT_EQ(21u, now2String().size());
}

TEST(RtUtilsTest, NormalizePathname) {
  struct {
    const char* in;
    bool end;
    const char* out;
  } cases[] = {{"a/b", true, "a/b/"},       {"a\\b", true, "a/b/"},
               {"a/b/", true, "a/b/"},      {"a\\b\\", false, "a/b/"},
               {"", true, ""},              {"a/b", false, "a/b"}};
  for (const auto& c : cases) {
    std::string path = c.in;
    normalizePathname(path, c.end);
    EXPECT_EQ(c.out, path) << c.in;
  }
}

TEST(RtUtilsTest, NormalizeFileNameWithExt) {
  struct {
    const char* in;
    const char* ext;
    const char* suffix;
    const char* out;
  } cases[] = {
      {"D:/rec/a.mp4", ".mp4", "_2", "D:/rec/a_2.mp4"},
      {"D:/rec/a", ".mp3", "", "D:/rec/a.mp3"},
      {"rec\\a.b.mp4", ".mp4", "_1", "rec/a.b_1.mp4"},
      // A name whose only dot comes first has no extension.
      {"/tmp/.hidden", ".mp4", "_1", "/tmp/.hidden_1.mp4"},
      {"/tmp/x.mp4", "", "", "/tmp/x"},
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    normalizeFileNameWithExt(path, c.ext, c.suffix);
    EXPECT_EQ(c.out, path) << c.in;
  }
}

TEST(RtUtilsTest, GetFilesInDirMatchesTheEndOfPlainFileNames) {
  testing::TempDir dir;
  Touch(dir.file("a.mp4"));
  Touch(dir.file("b.mp4.tmp"));
  Touch(dir.file("A.MP4"));
  mkdir(dir.file("c.mp4").c_str(), 0755);
  std::vector<std::string> files = {"kept"};
  EXPECT_EQ(0, getFilesInDir(dir.path(), ".mp4", files));
  EXPECT_EQ((std::vector<std::string>{"kept", "a.mp4"}), files);
  files.clear();
  EXPECT_EQ(0, getFilesInDir(dir.path() + "/", "", files));
  std::sort(files.begin(), files.end());
  EXPECT_EQ((std::vector<std::string>{"A.MP4", "a.mp4", "b.mp4.tmp"}), files);
  files.clear();
  EXPECT_EQ(0, getFilesInDir(dir.file("missing"), "", files));
  EXPECT_TRUE(files.empty());
}

TEST(RtUtilsTest, GetFilesInDirRefusesAnEmptyFolder) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  std::vector<std::string> files;
  EXPECT_EQ(1008, getFilesInDir("", "", files));
  EXPECT_TRUE(capture.Contains(
      "vexo::InputStringArgValid: invalid params: str1 is empty."));
  EXPECT_TRUE(capture.Contains(" Failed: (RT_FAILED(rv))"));
  EXPECT_TRUE(capture.Contains("vexo::getFilesInDir"));
}

TEST(RtUtilsTest, ArgumentChecks) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  EXPECT_EQ(0, InputStringArgValid("x"));
  EXPECT_EQ(0, InputPointArgValid(&capture));
  EXPECT_EQ(1008, InputPointArgValid(nullptr));
  EXPECT_TRUE(capture.Contains(
      "vexo::InputPointArgValid: invalid params: ptr1 is null."));
  struct {
    int64_t value;
    int result;
  } ranges[] = {{3, 1008}, {4, 0}, {2048, 0}, {2049, 1008}};
  for (const auto& c : ranges)
    EXPECT_EQ(c.result, InputValueRange(c.value, 4, 2048)) << c.value;
  EXPECT_TRUE(capture.Contains(
      "vexo::InputValueRange: invalid params: val=3 valid in[4,2048]"));
}

TEST(RtUtilsTest, MoveFileAndMoveWithAppend) {
  testing::TempDir dir;
  Touch(dir.file("a.mp4"));
  moveFileWithAppend(dir.file("a.mp4"), "_old");
  EXPECT_FALSE(Exists(dir.file("a.mp4")));
  EXPECT_TRUE(Exists(dir.file("a_old.mp4")));
  moveFile(dir.file("a_old.mp4"), dir.file("b.mp4"));
  EXPECT_TRUE(Exists(dir.file("b.mp4")));
  // A folder is not moved.
  mkdir(dir.file("d").c_str(), 0755);
  moveFile(dir.file("d"), dir.file("e"));
  EXPECT_TRUE(Exists(dir.file("d")));
  moveFile(dir.file("missing"), dir.file("f"));
  EXPECT_FALSE(Exists(dir.file("f")));
}

TEST(RtUtilsTest, TimeTexts) {
  setenv("TZ", "UTC", 1);
  tzset();
  int seconds = -1;
  // 2021-03-04 05:06:07 UTC.
  EXPECT_EQ("2021-03-04 05:06:07",
            time2StringJudegSecond(1614834367, true, seconds));
  EXPECT_EQ(7, seconds);
  seconds = -1;
  EXPECT_EQ("05:06:07", time2StringJudegSecond(1614834367, false, seconds));
  EXPECT_EQ(7, seconds);
  EXPECT_EQ("1970-01-01 00:00:00", time2String(0, true));
  // time() reads the clock as of the kernel's last tick, which at the
  // turn of a second can still say the one before a precise reading.
  const uint64_t before = static_cast<uint64_t>(time(nullptr));
  const uint64_t now = utcsec4now();
  const uint64_t after = static_cast<uint64_t>(time(nullptr));
  EXPECT_LE(before, now);
  EXPECT_LE(now, after + 1);
  std::string temp = getTempFilename("pre");
  EXPECT_EQ(programFolder() + "pre", temp.substr(0, temp.size() - 10));
  EXPECT_EQ('/', programFolder().back());
}

TEST(RtUtilsTest, Utf8AndUtf16RoundTrip) {
  std::string text = u8"a\u00e9\u4e2d\U0001F600";
  text.push_back('\0');
  text += "z";
  std::u16string wide = Utf82Unicode(text);
  EXPECT_EQ((std::u16string{u'a', 0x00e9, 0x4e2d, 0xD83D, 0xDE00, 0, u'z'}),
            wide);
  EXPECT_EQ(text, Unicode2Utf8(wide));
  EXPECT_EQ(u"", Utf82Unicode(""));
  // Invalid sequences become the replacement character.
  EXPECT_EQ((std::u16string{0xFFFD, u'b'}), Utf82Unicode("\xC3" "b"));
  EXPECT_EQ(std::u16string(1, 0xFFFD), Utf82Unicode("\xC0\xAF").substr(0, 1));
  EXPECT_EQ("\xEF\xBF\xBD", Unicode2Utf8(std::u16string(1, 0xD800)));
}

}  // namespace
}  // namespace vexo
