// The video views on a real X server under a window manager, over the
// SDK's own render views: testing/video_views_xcheck.py drives the program
// video_views_xtest (beside this test program) on Xvfb with openbox, reads
// the QR-numbered frames back from screen shots with zbarimg and finds the
// views' captions and the page buttons through the accessibility bus.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(VideoViewsXTest, NumberedFramesCaptionsAndPagesOnXvfbWithOpenbox) {
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert", "zbarimg",
                           "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"pyatspi"}), "python3-pyatspi");
  const QString program = QCoreApplication::applicationDirPath() + "/video_views_xtest";
  const ToolRun r = runTool("/usr/bin/python3",
                            {QString::fromUtf8(NYX_ROOMVIDEO_SOURCE_DIR) +
                                 "/testing/video_views_xcheck.py",
                             program},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
