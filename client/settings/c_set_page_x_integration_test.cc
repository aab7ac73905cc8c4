// The room settings page over a real room's modules on a real X server:
// testing/set_page_xcheck.py drives set_page_xtest on Xvfb with the
// virtual camera, microphone and speaker, reads the camera's barcode back
// from a shot of the preview with zbarimg, measures the speaker file's
// tones and drags the recording volume's handle with xdotool.

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

TEST(SetPageXTest, ARealRoomsDevicesPreviewTestsAndVolumeOnXvfb) {
  for (const char* tool : {"Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg", "sox",
                           "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  const ToolRun r = runTool("/usr/bin/python3",
                            {QString::fromUtf8(NYX_SETTINGS_SOURCE_DIR) +
                                 "/testing/set_page_xcheck.py",
                             QString::fromUtf8(NYX_SET_PAGE_XTEST)},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
