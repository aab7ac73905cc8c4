// The share selector's pictures on a real X server with two monitors and
// a window manager: testing/screen_thumbnails_xcheck.py runs the program
// screen_thumbnails_xtest (beside this test program) on Xvfb with openbox
// and xlogo, and reads the pictures with pngcheck, identify and PIL.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(ScreenThumbnailsXTest, TwoMonitorsTheIconWindowAndXlogoAreOffered) {
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xrandr", "xlogo",
                           "xwininfo", "identify", "pngcheck", "dbus-daemon",
                           "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"PIL"}), "python3-pil");
  const QString program =
      QCoreApplication::applicationDirPath() + "/screen_thumbnails_xtest";
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {QString::fromUtf8(NYX_ROOMPAGES_SOURCE_DIR) +
           "/testing/screen_thumbnails_xcheck.py",
       program},
      180000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
