// The QR code picture: its headers and size, its modules against the
// outside encoder's, a golden of the smallest symbol, and that a text the
// encoder refuses leaves an older file alone.

#include "panels/qr_code_bitmap.h"

#include <stdint.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The modules read back from the picture, one string a row, '#' dark.
std::vector<std::string> modulesOf(const std::string& bmp) {
  const int side = int(le32(bmp, 18));
  const int w = side / 4;
  const size_t row = size_t(side) * 3;
  std::vector<std::string> rows;
  for (int i = 0; i < w; ++i) {
    std::string line;
    for (int j = 0; j < w; ++j) {
      // Every pixel of the module's block agrees.
      const char first = bmp[54 + row * size_t(4 * i) + size_t(12 * j)];
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
          if (bmp[54 + row * size_t(4 * i + y) + size_t(12 * j + x)] != first)
            return {};
      line += first == '\0' ? '#' : (uint8_t(first) == 255 ? ' ' : '?');
    }
    rows.push_back(line);
  }
  return rows;
}

std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), size_t(b.size()));
}

TEST(QrCodeBitmapTest, HeadersAgreeWithTheSymbolSize) {
  struct Case {
    std::string text;
    int modules;
  };
  const Case cases[] = {
      {"hello", 21},                    // version 1
      {std::string(40, 'a'), 37},       // version 5
      {"https://meet.example.com/j?id=123&pwd=0123456789abcdef0123456789abcdef", 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string b = qrCodeBitmapBytes(c.text);
    const uint32_t side = uint32_t(4 * c.modules);
    ASSERT_EQ(b.size(), 54 + side * side * 3);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), side);
    EXPECT_EQ(int32_t(le32(b, 22)), -int32_t(side));
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 24);
    for (size_t at = 30; at < 54; at += 4)
      EXPECT_EQ(le32(b, at), 0u) << at;
  }
}

TEST(QrCodeBitmapTest, VersionOneMatchesTheGoldenFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("invite.bmp");
  writeQrCodeBitmap("hello", path.toStdString());
  const std::string written = readFile(path);
  EXPECT_EQ(written.size(), 21222u);
  EXPECT_EQ(written, readFile(NYX_PANELS_TESTDATA "/golden/qr_hello_v1.bmp"));
  // The top-left finder: the first stored row is the symbol's top row.
  EXPECT_EQ(modulesOf(written).front().substr(0, 8), "####### ");
  writeQrCodeBitmap("hello", path.toStdString());
  EXPECT_EQ(readFile(path), written);
  EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST(QrCodeBitmapTest, ModulesEqualTheOutsideEncoders) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("qrencode"), "qrencode");
  const std::string texts[] = {
      "hello",
      "https://meet.example.com/j?id=123&pwd=5f4dcc3b5aa765d61d8327deb882cf99",
      // The outside tool's -8 keeps all in one 8-bit segment, where the
      // library may encode a long run of digits on its own: the texts
      // here hold none.
      "\xe4\xbc\x9a\xe8\xae\xae https://meet.example.com/" + std::string(120, 'x'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The text on standard input: its bytes reach the encoder unchanged.
    const ToolRun r = runTool("qrencode", {"-l", "H", "-8", "-m", "0", "-t", "ASCII", "-o", "-"},
                              30000, QByteArray(text.data(), int(text.size())));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::vector<std::string> expected;
    for (const QByteArray& line : r.out.split('\n')) {
      if (line.isEmpty())
        continue;
      std::string row;
      for (int x = 0; x + 1 < line.size(); x += 2)
        row += line[x] == '#' ? '#' : ' ';
      expected.push_back(row);
    }
    EXPECT_EQ(modulesOf(qrCodeBitmapBytes(text)), expected);
  }
}

TEST(QrCodeBitmapTest, TextTheEncoderRefusesKeepsTheOlderFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("invite.bmp");
  // More 8-bit data than a version-40 symbol at level H holds (1273 bytes).
  const std::string refused[] = {"", std::string(1274, 'z'), std::string(5000, '\x01')};
  for (const std::string& text : refused) {
    EXPECT_TRUE(qrCodeBitmapBytes(text).empty());
    writeQrCodeBitmap(text, path.toStdString());
    EXPECT_FALSE(QFile::exists(path));
  }
  writeQrCodeBitmap("first", path.toStdString());
  const std::string old = readFile(path);
  ASSERT_FALSE(old.empty());
  for (const std::string& text : refused) {
    writeQrCodeBitmap(text, path.toStdString());
    EXPECT_EQ(readFile(path), old);
  }
  // The most the symbol holds still encodes: version 40, 177 modules.
  EXPECT_EQ(le32(qrCodeBitmapBytes(std::string(1273, 'z')), 18), 4u * 177);
}

// A file already holding the picture is kept; one that differs anywhere,
// also by being longer or shorter, is replaced by the picture.
TEST(QrCodeBitmapTest, OnlyAFileHoldingThePictureIsKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath("invite.bmp");
  const std::string picture = qrCodeBitmapBytes("hello");
  const std::string stale[] = {picture + "x", picture.substr(0, picture.size() - 1),
                               std::string(picture).replace(picture.size() / 2, 1, "\x01"),
                               std::string()};
  for (const std::string& before : stale) {
    SCOPED_TRACE(before.size());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(before.data(), qint64(before.size()));
    f.close();
    writeQrCodeBitmap("hello", path.toStdString());
    EXPECT_EQ(readFile(path), picture);
    // The older picture leaves with its temporary name.
    EXPECT_FALSE(QFile::exists(path + ".part"));
  }
}

// Links in turn over one file, and a file changed in place between: each
// call leaves its own link's picture.
TEST(QrCodeBitmapTest, LinksInTurnEachLeaveTheirOwnPicture) {
  QTemporaryDir dir;
  const QString path = dir.filePath("invite.bmp");
  const std::string links[] = {"link-a", "link-b", "link-b", "link-a", "link-b"};
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    writeQrCodeBitmap(link, path.toStdString());
    EXPECT_EQ(readFile(path), qrCodeBitmapBytes(link));
    EXPECT_FALSE(QFile::exists(path + ".part"));
  }
  // Overwritten in place with the other link's picture, the same size:
  // the next call for that link keeps it, the one after writes its own.
  const std::string a = qrCodeBitmapBytes("link-a");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.write(a.data(), qint64(a.size()));
  f.close();
  writeQrCodeBitmap("link-a", path.toStdString());
  EXPECT_EQ(readFile(path), a);
  writeQrCodeBitmap("link-b", path.toStdString());
  EXPECT_EQ(readFile(path), qrCodeBitmapBytes("link-b"));
}

TEST(QrCodeBitmapTest, UnwritableFolderWritesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("missing/invite.bmp");
  writeQrCodeBitmap("hello", path.toStdString());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + ".part"));
}

}  // namespace
