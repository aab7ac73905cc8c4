// The room window's toolbar hiding on a real X server under a window
// manager: testing/room_layout_xcheck.py moves the pointer with xdotool over
// the frame that room_layout_xtest (beside this test program) shows on
// Xvfb with openbox, reads when the bottom toolbar hides and shows, and
// compares shots of the window with and without its toolbars with their
// goldens.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

TEST(RoomLayoutXTest,
     TheToolbarHidesAfterThePointerLeavesAndAfterItRestsOnXvfbWithOpenbox) {
  for (const char* tool :
       {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert", "compare",
        "identify", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  const QString program =
      QCoreApplication::applicationDirPath() + "/room_layout_xtest";
  const QString source = QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR);
  const ToolRun r = runTool("/usr/bin/python3",
                            {source + "/testing/room_layout_xcheck.py", program,
                             source + "/testdata/golden"},
                            120000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
