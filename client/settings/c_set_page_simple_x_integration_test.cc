// The main settings page's external-video preview on a real X server:
// testing/set_page_simple_xcheck.py drives set_page_simple_xtest on Xvfb
// against GStreamer's test RTSP server with a user and password, probes
// the colour bars in a shot of the preview, reads the RTSP requests off
// the loopback with tshark (no user or password in a request line), opens
// the sealed address of the INI with python3-cryptography's AES-GCM and
// brings the error box with a wrong password.

#include <stdlib.h>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasGstElements;
using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

// Whether Debian's Python finds GStreamer's RTSP server through its
// introspection data.
bool HasRtspServerBindings() {
  return HasPythonModules({"gi"}) &&
         system("/usr/bin/python3 -c 'import gi; gi.require_version(\"GstRtspServer\", \"1.0\"); "
                "from gi.repository import GstRtspServer' >/dev/null 2>&1") == 0;
}

TEST(SetPageSimpleXTest, PreviewOfAnAuthenticatingCameraOnXvfb) {
  for (const char* tool : {"Xvfb", "xprop", "import", "convert", "tshark",
                           "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasRtspServerBindings() &&
                       HasGstElements({"x264enc", "rtph264pay", "alawenc", "rtppcmapay"}),
                   "GStreamer's RTSP server with x264enc and the A-law payloader");
  NYX_REQUIRE_TOOL(HasPythonModules({"cryptography"}), "python3-cryptography");
  const ToolRun r = runTool("/usr/bin/python3",
                            {QString::fromUtf8(NYX_SETTINGS_SOURCE_DIR) +
                                 "/testing/set_page_simple_xcheck.py",
                             QString::fromUtf8(NYX_SET_PAGE_SIMPLE_XTEST),
                             QString::fromUtf8(NYX_SOURCE_FIXTURES)},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
