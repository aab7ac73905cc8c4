// A meeting's frame on a real X server under a window manager:
// testing/room_window_xcheck.py drives the program room_window_xtest
// (beside this test program) on Xvfb with openbox: its title bar matches a
// golden shot, a title double click
// maximises, the full-screen button and Escape switch full screen, and the
// leave button and the confirmation's leave close the frame with
// sig_close_hide(0).

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(RoomWindowXTest,
     TheFrameMaximisesGoesFullScreenAndLeavesOnXvfbWithOpenbox) {
  for (const char* tool :
       {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert", "compare",
        "identify", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"pyatspi"}), "python3-pyatspi");
  const QString program =
      QCoreApplication::applicationDirPath() + "/room_window_xtest";
  const QString source = QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR);
  const ToolRun r = runTool("/usr/bin/python3",
                            {source + "/testing/room_window_xcheck.py", program,
                             source + "/testdata/golden"},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
