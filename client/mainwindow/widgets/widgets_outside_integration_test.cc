// The chat rows' pictures against their goldens by ImageMagick's compare,
// offscreen here and on an X server under Xvfb; there also the prompt's and
// the tips dialog's window properties (xprop), a drag of the prompt
// (xdotool) and presses of the prompt's and the picker's buttons by their
// accessible names (dogtail), driven by testing/xvfb_widgets_check.py.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <iostream>

#include "gtest/gtest.h"
#include "mainwindow/widgets/testing/chat_samples.h"
#include "mainwindow/widgets/testing/golden_compare.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

QString goldens() {
  return QString::fromUtf8(NYX_WIDGETS_GOLDENS);
}

TEST(WidgetsOutsideTest, ChatRowsMatchTheirGoldensOffscreen) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  // The pictures are made at one density.
  QWidget probe;
  ASSERT_EQ(96, probe.logicalDpiX());
  ASSERT_EQ(1, probe.devicePixelRatioF());
  QTemporaryDir dir;
  const bool update = qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS");
  for (ChatSample& s : makeChatSamples()) {
    const QImage image = s.item->grab().toImage();
    const QString golden = goldens() + "/" + s.name + ".png";
    const QString made = dir.path() + "/" + s.name + ".png";
    ASSERT_TRUE(image.save(update ? golden : made)) << s.name;
    if (update)
      continue;
    const int n = differingPixels(golden, made);
    ASSERT_GE(n, 0) << s.name;
    EXPECT_LE(n, image.width() * image.height() / 100)
        << s.name << " differs in " << n << " pixels";
  }
}

TEST(WidgetsOutsideTest, WindowsOnXvfbBehaveAsAUserMeetsThem) {
  for (const char* tool :
       {"Xvfb", "xprop", "xdotool", "import", "compare", "identify",
        "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}),
                   "python3-dogtail python3-pyatspi");
  QTemporaryDir dir;
  const QString demo =
      QCoreApplication::applicationDirPath() + "/widgets_xvfb_demo";
  const ToolRun r = runTool("/usr/bin/python3",
                            {QString::fromUtf8(NYX_WIDGETS_SOURCE_DIR) +
                                 "/testing/xvfb_widgets_check.py",
                             demo, goldens(), dir.path()},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
