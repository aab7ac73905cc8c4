// Snapshot names from hostile titles, the highlight tag's text, and the
// BMP files of screen areas read from the headless desktop.

#include "src/nyxbase/annotation/win/snapshot.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_desktop.h"

namespace rtcimp {
namespace {

// 2026-03-03 14:05:09 UTC.
constexpr time_t kMarch3 = 1772546709;

// Holds the process in UTC while it lives, because file names use local time and the expected ones
// must not depend on the machine.
class UtcZone {
 public:
  UtcZone() {
    const char* tz = getenv("TZ");
    // Remembers whether TZ was set at all, so that the destructor can tell an empty value from a
    // missing one. The value is copied, as setenv may invalidate the pointer from getenv.
    had_ = tz != nullptr;
    if (tz)
      old_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library has to be told to read TZ again, here as in the constructor.
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(SnapshotTest, FileNamesKeepTitlesInsideTheFolder) {
  UtcZone utc;
  // Each replaced byte gives one '_', and the suffix starts with another: "../x" becomes "___x",
  // and ".." becomes "__" followed by "_03". The title with control characters has an explicit
  // length of 6.
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {
      {"Board", "Board_03_03_140509.bmp"},
      {"", "_03_03_140509.bmp"},
      {"../x", "___x_03_03_140509.bmp"},
      {"a/b", "a_b_03_03_140509.bmp"},
      {"a\\b", "a_b_03_03_140509.bmp"},
      {"..", "___03_03_140509.bmp"},
      {".hidden", "_hidden_03_03_140509.bmp"},
      {"a.b", "a.b_03_03_140509.bmp"},
      {std::string("x\ny\x01z\x7f", 6), "x_y_z__03_03_140509.bmp"},
      {"板书", "板书_03_03_140509.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.name, SnapshotFileName(c.title, kMarch3));
  }
  // Cut to 200 bytes of whole characters.
  std::string long_title;
  for (int i = 0; i < 100; ++i)
    long_title += "板";  // 3 bytes each
  const std::string name = SnapshotFileName(long_title, kMarch3);
  // 66 characters of 3 bytes make 198; one more would pass 200, so the cut falls short of the
  // limit.
  EXPECT_EQ(198u + std::string("_03_03_140509.bmp").size(), name.size());
  EXPECT_EQ(std::string::npos, name.find('/'));
}

TEST(SnapshotTest, TagTextIsSevenBytesOfWholeCharacters) {
  // "ab一二三" has 11 bytes. Dropping whole characters from the end gives 8 and then 5, hence "ab一".
  // The text with a stray first byte is cut to nothing, which leaves the dots alone.
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"abcdefgh", "abcdefg..."},
      {"abc", "abc"},
      {"abcdefg", "abcdefg"},
      {"一二三四", "一二..."},
      {"\x80xxxxxxxx", "..."},
      {"ab一二三", "ab一..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.shown, HighlightTagText(c.text));
  }
  EXPECT_EQ("", Utf8Substr("abc", 0));
  EXPECT_EQ("ab", Utf8Substr("ab", 5));
}

// Reads the low byte first. The top byte is widened to unsigned before the shift, since shifting
// it into an int's sign bit would be trouble.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A file that cannot be opened gives an empty vector, so the size checks fail before a byte is
// indexed.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SnapshotTest, WritesA32BitBottomUpBmpAndTruncates) {
  nyx_os::VirtualDesktop desktop;
  desktop.AddDisplay({0, 0, 1920, 1080});
  desktop.set_background(0xFF102030u);
  desktop.FillRect({150, 150, 950, 151}, 0xFFFF0000u);  // the area's top row
  // ShootScreen reads whatever desktop is installed, so this must come before the first shot, and
  // the local desktop is uninstalled at the end of the test.
  nyx_os::SetDesktopGraphics(&desktop);
  const std::string path = ::testing::TempDir() + "snapshot_test.bmp";
  ASSERT_EQ(0, ShootScreen(path, {150, 150, 950, 750}));
  std::vector<uint8_t> bmp = ReadFile(path);
  // 800 x 600 x 4 = 1920000 bytes of pixels and 54 of header.
  ASSERT_EQ(1920054u, bmp.size());
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ('M', bmp[1]);
  EXPECT_EQ(1920054u, Le32(bmp, 2));
  EXPECT_EQ(54u, Le32(bmp, 10));
  EXPECT_EQ(40u, Le32(bmp, 14));
  EXPECT_EQ(800u, Le32(bmp, 18));
  EXPECT_EQ(600u, Le32(bmp, 22));
  EXPECT_EQ(1u, bmp[26] | (bmp[27] << 8));
  EXPECT_EQ(32u, bmp[28] | (bmp[29] << 8));
  EXPECT_EQ(0u, Le32(bmp, 30));
  EXPECT_EQ(1920000u, Le32(bmp, 34));
  // The area's top row is the file's last.
  EXPECT_EQ(0xFFFF0000u & 0xFFFFFFu, Le32(bmp, 54 + 599 * 3200) & 0xFFFFFFu);
  // The file's first pixel belongs to the area's bottom row, which shows the plain background. The
  // fourth byte of a pixel is masked off, as these checks concern colour alone.
  EXPECT_EQ(0x102030u, Le32(bmp, 54) & 0xFFFFFFu);

  // Outside readers: ImageMagick takes the file, Python's struct reads the
  // 54-byte header.
  if (nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("identify"),
                                      "identify (imagemagick)")) {
    const std::string command = "identify -format '%m %w %h' " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, p);
    char out[64] = {};
    // The format has no line end, so the expected text has none; Python's print below does add
    // one.
    fgets(out, sizeof(out), p);
    pclose(p);
    EXPECT_STREQ("BMP3 800 600", out);
  }
  {
    // '<' turns padding off, so the fields add up to exactly 54 bytes; unpack raises an error for
    // any other size.
    const std::string command =
        "/usr/bin/python3 -c \"import struct,sys; h=open(sys.argv[1],'rb')"
        ".read(54); print(struct.unpack('<2sIHHIIiiHHIIiiII', h))\" " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, p);
    char out[256] = {};
    fgets(out, sizeof(out), p);
    pclose(p);
    EXPECT_STREQ(
        "(b'BM', 1920054, 0, 0, 54, 40, 800, 600, 1, 32, 0, 1920000, 0, 0, 0, "
        "0)\n",
        out);
  }

  // A smaller second snapshot under the same name leaves no stale tail.
  ASSERT_EQ(0, ShootScreen(path, {0, 0, 10, 10}));
  // 10 x 10 x 4 + 54 = 454.
  EXPECT_EQ(454u, ReadFile(path).size());
  remove(path.c_str());

  // An area partly off the screen: the rest is black, rows still bottom
  // first.
  ASSERT_EQ(0, ShootScreen(path, {1900, 1070, 1940, 1090}));
  bmp = ReadFile(path);
  ASSERT_EQ(54u + 40 * 20 * 4, bmp.size());
  // Turns area coordinates into a file offset: of 20 rows the last comes first, so row y is found
  // at 19 - y, 40 pixels to a row.
  const auto at = [&](int x, int y) {
    return Le32(bmp, 54 + ((19 - y) * 40 + x) * 4) & 0xFFFFFFu;
  };
  // The visible part is 20 x 10, so (19, 9) is its last pixel, (20, 9) the first past the right
  // edge and (0, 10) the first below the bottom.
  EXPECT_EQ(0x102030u, at(0, 0));
  EXPECT_EQ(0x102030u, at(19, 9));
  EXPECT_EQ(0u, at(20, 9));
  EXPECT_EQ(0u, at(0, 10));
  // An area wholly off the screen is no error: a full-sized black picture is written.
  ASSERT_EQ(0, ShootScreen(path, {-30, -30, -10, -10}));
  EXPECT_EQ(54u + 20 * 20 * 4, ReadFile(path).size());
  remove(path.c_str());

  EXPECT_EQ(1000, ShootScreen("/nonexistent/folder/x.bmp", {0, 0, 10, 10}));
  // A width of 0 is refused up front, with the same result as a file that cannot be created.
  EXPECT_EQ(1000, ShootScreen(path, {0, 0, 0, 10}));
  nyx_os::SetDesktopGraphics(nullptr);
}

}  // namespace
}  // namespace rtcimp
