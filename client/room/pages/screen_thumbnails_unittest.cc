// The share selector's pictures over the virtual desktop: the PNG writer
// against an outside encoder's bytes and readers, the listing's keys and
// files, placeholders, monitors and icons.

#include "room/pages/screen_thumbnails.h"

#include <stdio.h>

#include <memory>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_desktop.h"
#include "room/pages/c_screen_page.h"
#include "shell/app_dir.h"
#include "shell/meta_types.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_module.h"
#include "testing/qt_log_capture.h"
#include "testing/tool_run.h"

namespace {

using Screen = FakeScreenModule;

// The same pictures encoded by Python's zlib and binascii (stored deflate
// blocks, one per line).
const char kRgbPng[] =
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001e"
    "494441547801000700f8ff00ff000000ff00010700f8ff000000ffffffff1fee05fb4fa08f"
    "d20000000049454e44ae426082";
const char kRgbaPng[] =
    "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d2400000022"
    "494441547801000900f6ff00ff0000ff00ff0080010900f6ff000000ff000a141e2836a904"
    "e1e99d29720000000049454e44ae426082";

QByteArray writeToBytes(unsigned w, unsigned h, const unsigned char* px,
                        bool alpha, const QString& path) {
  FILE* f = fopen(QFile::encodeName(path).constData(), "wb");
  EXPECT_NE(f, nullptr);
  EXPECT_TRUE(thumbs::writePlainPng(f, w, h, px, alpha));
  fclose(f);
  QFile in(path);
  in.open(QIODevice::ReadOnly);
  return in.readAll();
}

TEST(PlainPng, ByteExactAndReadByOutsideReaders) {
  QTemporaryDir dir;
  const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const unsigned char rgba[] = {255, 0, 0,   255, 0,  255, 0,  128,
                                0,   0, 255, 0,   10, 20,  30, 40};
  struct Case {
    const char* name;
    const unsigned char* px;
    bool alpha;
    const char* golden;
  } cases[] = {{"rgb.png", rgb, false, kRgbPng},
               {"rgba.png", rgba, true, kRgbaPng}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    EXPECT_EQ(writeToBytes(2, 2, c.px, c.alpha, path).toHex(),
              QByteArray(c.golden));
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixel(0, 1), c.alpha ? qRgba(0, 0, 255, 0) : qRgb(0, 0, 255));
    if (nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("pngcheck"), "pngcheck")) {
      const ToolRun r = runTool("pngcheck", {path});
      EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    }
    // The picture data inflates with zlib to the filtered lines.
    const ToolRun z = runTool(
        "/usr/bin/python3",
        {"-c",
         "import sys,zlib,struct\n"
         "d=open(sys.argv[1],'rb').read()\n"
         "n=struct.unpack('>I',d[33:37])[0]\n"
         "sys.stdout.write(zlib.decompress(d[41:41+n]).hex())",
         path});
    ASSERT_EQ(z.exitCode, 0) << z.err.constData();
    const int line = c.alpha ? 8 : 6;
    QByteArray raw;
    for (int y = 0; y < 2; ++y)
      raw += QByteArray(1, 0) +
             QByteArray(reinterpret_cast<const char*>(c.px) + y * line, line);
    EXPECT_EQ(z.out, raw.toHex());
  }
  // Nothing to write: refused, no bytes.
  FILE* f = tmpfile();
  EXPECT_FALSE(thumbs::writePlainPng(f, 0, 2, rgb, false));
  EXPECT_FALSE(thumbs::writePlainPng(f, 30000, 1, rgb, false));
  fclose(f);
}

// A desktop of two monitors side by side and windows on it.
class ThumbnailsTest : public ::testing::Test {
 protected:
  ThumbnailsTest() {
    registerClientMetaTypes();
    nyx_os::SetWindowSystem(&desktop);
    nyx_os::SetDesktopGraphics(&desktop);
    desktop.AddDisplay({0, 0, 800, 600});
    desktop.AddMonitor({0, 0, 800, 600}, true);
    desktop.AddDisplay({800, 0, 1824, 768});
    desktop.AddMonitor({800, 0, 1824, 768}, false);
    desktop.FillRect({0, 0, 800, 600}, 0xffff0000);        // red (ARGB)
    desktop.FillRect({800, 0, 1824, 768}, 0xff00ff00);     // green
    page = std::make_unique<CScreenPage>(nullptr, &room, &module);
  }
  ~ThumbnailsTest() override {
    page.reset();
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }
  void addScreen(const char* id, const char* real) {
    module.items.push_back(Screen::item(id, "Desktop", 1));
    module.realIds[id] = real;
  }
  // A window with a 16 x 16 icon of |iconColor| (0: none).
  nyx_os::WindowId addWindow(const char* id, nyx_os::Rect rect,
                             uint32_t iconColor = 0xffffff00,
                             int iconSide = 16) {
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"win";
    w.class_name = u"NoSuchThemeClass";
    w.rect = rect;
    if (iconColor) {
      w.icon.width = iconSide;
      w.icon.height = iconSide;
      w.icon.argb.assign(size_t(iconSide) * iconSide, iconColor);
    }
    const nyx_os::WindowId handle = desktop.AddWindow(w);
    module.items.push_back(Screen::item(id, "win", 2));
    module.realIds[id] = std::to_string(handle);
    return handle;
  }
  QStringList names(const QMap<QString, vexo::nyx::ScreenWindow>& items) {
    QStringList out;
    for (auto it = items.begin(); it != items.end(); ++it)
      out << QFileInfo(it.key()).fileName();
    return out;
  }
  QString file(const QString& name) const {
    return thumbs::thumbnailFolder() + name;
  }

  nyx_os::VirtualDesktop desktop;
  FakeRoomWindow room;
  FakeScreenModule module;
  std::unique_ptr<CScreenPage> page;
};

TEST_F(ThumbnailsTest, ScreensThenWindowsKeyedByPathString) {
  addScreen("s0", "0");
  addScreen("s1", "1");
  for (int i = 0; i < 10; ++i)
    addWindow(("w" + std::to_string(i)).c_str(), {10 + i, 10, 210 + i, 160});
  QMap<QString, vexo::nyx::ScreenWindow> items;
  ASSERT_EQ(page->GetAllItems(items), 0);
  QStringList expected{"0.png", "1.png", "10_kkg.png", "11_kkg.png"};
  for (int i = 2; i < 10; ++i)
    expected << QString("%1_kkg.png").arg(i);
  EXPECT_EQ(names(items), expected);
  EXPECT_EQ(items.value(file("0.png")).id, "s0");
  EXPECT_EQ(items.value(file("11_kkg.png")).id, "w9");
  EXPECT_EQ(thumbs::thumbnailFolder(), getDataPath() + "custom/images/tmp/");

  // The screens' pictures come from their own monitors, 190 x 140.
  const QImage s0(file("0.png")), s1(file("1.png"));
  ASSERT_EQ(s0.size(), QSize(190, 140));
  EXPECT_EQ(QColor(s0.pixel(95, 70)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(s1.pixel(95, 70)), QColor(0, 255, 0));
  // Each screen's monitor rectangle is kept for remote control.
  const auto& rects = thumbs::screenRectMap();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects.at("s1"), (thumbs::ScreenRect{800, 0, 1824, 768}));

  // A window's picture carries its icon in the bottom right corner.
  const QImage w(file("2_kkg.png"));
  ASSERT_EQ(w.size(), QSize(190, 140));
  EXPECT_EQ(QColor(w.pixel(189, 139)), QColor(255, 255, 0));
  EXPECT_NE(QColor(w.pixel(189, 0)), QColor(255, 255, 0));
  EXPECT_NE(QColor(w.pixel(0, 139)), QColor(255, 255, 0));
  EXPECT_EQ(QImage(file("2_icon.png")).size(), QSize(16, 16));
}

TEST_F(ThumbnailsTest, ScreenOfAnUnknownMonitorIsTheLastOne) {
  addScreen("s9", "7");
  QMap<QString, vexo::nyx::ScreenWindow> items;
  ASSERT_EQ(page->GetAllItems(items), 0);
  EXPECT_EQ(QColor(QImage(file("0.png")).pixel(10, 10)), QColor(0, 255, 0));
  EXPECT_EQ(thumbs::screenRectMap().at("s9"),
            (thumbs::ScreenRect{800, 0, 1824, 768}));
  // The next listing starts the rectangles afresh.
  module.items.clear();
  addScreen("s0", "0");
  items.clear();
  ASSERT_EQ(page->GetAllItems(items), 0);
  EXPECT_EQ(thumbs::screenRectMap().count("s9"), 0u);
}

TEST_F(ThumbnailsTest, WindowsThatShowNothingOrHaveNoIconOrHandle) {
  const nyx_os::WindowId hidden = addWindow("hidden", {10, 10, 110, 110});
  {
    nyx_os::VirtualWindowSystem::Window w;
    desktop.GetWindow(hidden, &w);
    w.visible = false;
    desktop.SetWindow(hidden, w);
  }
  // Off to the top left: its own size counts, it is captured.
  addWindow("negative", {-300, -200, -100, -50});
  addWindow("empty", {50, 50, 50, 90});
  addWindow("noicon", {10, 10, 110, 110}, 0);
  addWindow("bigicon", {10, 10, 110, 110}, 0xffffff00, 190);
  addWindow("moved", {-20, -10, 180, 90});  // partly off screen: real size
  module.items.push_back(Screen::item("nohandle", "x", 2));
  QtLogCapture log;
  QMap<QString, vexo::nyx::ScreenWindow> items;
  ASSERT_EQ(page->GetAllItems(items), 0);
  // Placeholders are offered with their icon, a window without an icon
  // with the program picture; the rest are left out.
  EXPECT_EQ(names(items), (QStringList{"0_kkg.png", "1_kkg.png", "2_kkg.png",
                                       "3_kkg.png", "5_kkg.png"}));
  const QImage program(getAppDir() + "custom/images/window_app.png");
  ASSERT_FALSE(program.isNull());
  EXPECT_EQ(QImage(file("3_icon.png")).convertToFormat(QImage::Format_ARGB32),
            program.convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(QImage(file("3_kkg.png")).size(), QSize(190, 140));
  EXPECT_EQ(log.lines().filter("get hander failed ,").size(), 1);
  EXPECT_EQ(QImage(file("1.png")).size(), QSize(190, 140));
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    const QImage grey(file(QString("%1.png").arg(i)));
    ASSERT_EQ(grey.size(), QSize(190, 125));
    EXPECT_EQ(QColor(grey.pixel(5, 5)), QColor(0x78, 0x78, 0x78));
  }
  // No picture of a window is left that could be offered by mistake.
  EXPECT_FALSE(QFile::exists(file("4_kkg.png")));
  EXPECT_EQ(QImage(file("5.png")).size(), QSize(190, 140));
}

TEST_F(ThumbnailsTest, OldFilesGoBeforeEachCaptureAndFailuresLeaveNone) {
  addScreen("s0", "0");
  addWindow("w1", {10, 10, 110, 110});
  QMap<QString, vexo::nyx::ScreenWindow> items;
  ASSERT_EQ(page->GetAllItems(items), 0);
  ASSERT_TRUE(QFile::exists(file("1_kkg.png")));
  // The window's process went and the screen can no longer be read.
  module.realIds.erase("w1");
  module.realIds["w1"] = "";
  desktop.set_fail_screen_copy(true);
  items.clear();
  ASSERT_EQ(page->GetAllItems(items), 0);
  EXPECT_EQ(names(items), QStringList{"0.png"});  // a screen is offered
  for (const char* f : {"0.png", "1.png", "1_icon.png", "1_kkg.png"})
    EXPECT_FALSE(QFile::exists(file(f))) << f;
  // The engine's listing error is returned and the map left alone.
  module.listResult = 1015;
  EXPECT_EQ(page->GetAllItems(items), 1015);
  EXPECT_EQ(items.size(), 1);
}

}  // namespace
