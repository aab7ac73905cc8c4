// The room window's toolbars on a real X server with two screens joined by
// Xinerama, under a window manager: testing/toolbars_xcheck.py drives the
// program toolbars_xtest (beside this test program) on Xvfb with openbox,
// reads the screen toolbar's place with xdotool and its stacking with
// xprop, compares shots of the toolbars with their goldens and finds every
// button by its caption through the accessibility bus.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(ToolbarsXTest, ScreenToolbarSlidesOnTheSecondScreenAndButtonsShowOnXvfbWithOpenbox) {
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "compare",
                           "identify", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"pyatspi"}), "python3-pyatspi");
  const QString program = QCoreApplication::applicationDirPath() + "/toolbars_xtest";
  const QString source = QString::fromUtf8(NYX_TOOLBARS_SOURCE_DIR);
  const ToolRun r = runTool("/usr/bin/python3",
                            {source + "/testing/toolbars_xcheck.py", program,
                             source + "/testdata/golden"},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
