// The account card's avatar against its goldens by ImageMagick's compare:
// the user's picture made round, and the generated avatar of a user without
// one. NYX_UPDATE_GOLDENS=1 rewrites the goldens.

#include <memory>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "settings/c_set_page_simple.h"
#include "shell/setting_manager.h"
#include "testing/golden_compare.h"
#include "testing/recording_engine_face.h"

namespace {

using nyx_os::test_tools::OnPath;

// Both samples go through one page in turn, so the second also shows that a new user replaces the
// picture left by the first.
TEST(AccountCardGoldensTest, PictureAndGeneratedAvatarMatchTheirGoldens) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  QTemporaryDir dir;
  QFile ini(dir.filePath("setting.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[setting]\n");
  ini.close();
  RecordingEngineFace engine;
  CSettingManager settings(ini.fileName(), &engine);
  settings.load();
  CSetPageSimple page(&settings);
  // The goldens are compared pixel by pixel, so a display with another DPI stops the test here
  // instead of failing later as a picture difference.
  ASSERT_EQ(96, page.logicalDpiX());

  // Four quarters: the round corners and the scaling show in each.
  QImage picture(120, 120, QImage::Format_ARGB32);
  picture.fill(QColor("#1FAB89"));
  // Only the upper half is painted over: (59, 59) is red, (60, 59) is blue, and from y = 60 down
  // the fill colour stays.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      picture.setPixelColor(x, y, x < 60 ? QColor(Qt::red) : QColor(Qt::blue));
  const QString file = dir.filePath("head.png");
  ASSERT_TRUE(picture.save(file));

  struct Sample {
    const char* name;
    const char* id;
    const char* nickname;
    QString head;
  };
  // The second path names a file that is never written, which leaves that user without a loadable
  // picture.
  const Sample samples[] = {
      {"account_head_picture", "u1", "Ann", file},
      {"account_head_generated", "u7", "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0",
       dir.filePath("missing.png")},
  };
  // Only the variable's presence counts, so setting it to 0 also rewrites the goldens.
  const bool update = qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS");
  for (const Sample& s : samples) {
    PBS_UserInfo info;
    info.UserId = s.id;
    info.NickName = QString::fromUtf8(s.nickname);
    info.HeadPath = s.head;
    page.setUserInfo(info);
    const QImage shown =
        page.findChild<QLabel*>("label_head")->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(shown.isNull()) << s.name;
    const QString golden =
        QString::fromUtf8(NYX_SETTINGS_GOLDENS) + "/" + s.name + ".png";
    const QString made = dir.path() + "/" + s.name + ".png";
    // An update run saves straight over the golden and skips the comparison, so it proves nothing
    // about the rendering.
    ASSERT_TRUE(shown.save(update ? golden : made)) << s.name;
    if (update)
      continue;
    // A negative result is no pixel count and must stop here, since it would pass the upper bound
    // below.
    const int n = differingPixels(golden, made, "2%");
    ASSERT_GE(n, 0) << s.name;
    // At most one percent of the pixels may differ, rounded down: a 60 by 60 avatar would allow
    // 36.
    EXPECT_LE(n, shown.width() * shown.height() / 100)
        << s.name << " differs in " << n << " pixels";
  }
}

}  // namespace
