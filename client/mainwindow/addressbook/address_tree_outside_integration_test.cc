// The pickers' views on an X server under Xvfb, driven through the
// accessibility bus by testing/xvfb_address_tree_check.py: a person row
// found by name, clicked, read as picked in both views; the windows
// against their goldens.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(AddressTreeOutsideTest, APersonPickedOnXvfbReadsPickedInBothViews) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "import", "compare",
                           "identify", "dbus-daemon",
                           "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}),
                   "python3-dogtail python3-pyatspi");
  QTemporaryDir dir;
  const QString demo =
      QCoreApplication::applicationDirPath() + "/addressbook_xvfb_demo";
  const ToolRun r =
      runTool("/usr/bin/python3",
              {QString::fromUtf8(NYX_ADDRESSBOOK_SOURCE_DIR) +
                   "/testing/xvfb_address_tree_check.py",
               demo, QString::fromUtf8(NYX_ADDRESSBOOK_SOURCE_DIR) +
                         "/testdata/golden",
               dir.path()},
              240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
