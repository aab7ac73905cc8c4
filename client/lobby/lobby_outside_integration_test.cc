// The join page's form checked by tools that share nothing with our build:
// uic compiles it, xmllint reads it as well-formed XML, and a python
// counter of its own tallies its classes against the page's figures.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

// Runs outside programs over the join page's form and over a demo program, and judges each by its
// exit code and its output. The form tests take the form as it lies in the source tree; the
// counter test also feeds changed copies, which shows that the counter can fail. The last test
// only prepares the arguments and leaves the checking to a python script. Each test names its
// tools before it starts any of them.
QString form() {
  return QString::fromUtf8(NYX_LOBBY_FORMS "/joinpage.ui");
}

QString counter() {
  return QString::fromUtf8(NYX_LOBBY_SOURCE_DIR
                           "/testing/count_form_classes.py");
}

TEST(LobbyFormOutsideTest, UicCompilesTheFormIntoItsClass) {
  NYX_REQUIRE_TOOL(OnPath("uic"), "uic (qtbase5-dev-tools)");
  const ToolRun r = runTool("uic", {form()});
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  EXPECT_TRUE(r.out.contains("class Ui_joinpage"));
  EXPECT_TRUE(r.out.contains("QMetaObject::connectSlotsByName(joinpage);"));
  // The generated code makes each widget, layout and spacer with one such assignment, so adding or
  // removing one in the form changes this number.
  EXPECT_EQ(196, r.out.count(" = new "));
}

TEST(LobbyFormOutsideTest, XmllintAcceptsTheForm) {
  NYX_REQUIRE_TOOL(OnPath("xmllint"), "xmllint (libxml2-utils)");
  const ToolRun r = runTool("xmllint", {"--noout", form()});
  EXPECT_EQ(0, r.exitCode) << r.err.constData();
  // xmllint can exit with 0 and still print warnings, so its error output must be empty too.
  EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
}

TEST(LobbyFormOutsideTest, AnOutsideCounterFindsThePagesFigures) {
  NYX_REQUIRE_TOOL(QFile::exists("/usr/bin/python3"), "/usr/bin/python3");
  QFile file(form());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  // A label less, a spacer less, a renamed root: the counter must notice.
  const QByteArray label = "<widget class=\"QLabel\" name=\"tipLbl\">";
  QByteArray noLabel = whole;
  const int at = noLabel.indexOf(label);
  // Stops here when the label's tag is no longer written exactly like this; the replacement below
  // needs a real position.
  ASSERT_GE(at, 0);
  noLabel.replace(at, label.size(),
                  "<widget class=\"QFrame\" name=\"tipLbl\">");
  QByteArray renamed = whole;
  renamed.replace("name=\"joinpage\"", "name=\"joinpage2\"");
  const struct {
    const char* name;
    QByteArray text;
    int exitCode;
  } cases[] = {
      {"the form", whole, 0},
      {"a label turned frame", noLabel, 1},
      {"a renamed root", renamed, 1},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    // The cases share one path: Truncate drops the text of the case before, and close() flushes
    // the new one before the counter reads it.
    const QString path = dir.filePath("form.ui");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.text);
    out.close();
    const ToolRun r = runTool("/usr/bin/python3", {counter(), path});
    EXPECT_EQ(c.exitCode, r.exitCode) << c.name << "\n"
                                      << r.out.constData() << r.err.constData();
  }
}

TEST(LobbyXvfbTest, WindowsOnXvfbBehaveAsAUserMeetsThem) {
  for (const char* tool : {"Xvfb", "xprop", "xdotool", "import", "compare",
                           "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}),
                   "python3-dogtail python3-pyatspi");
  QTemporaryDir dir;
  // The demo program is expected in the folder of this test's own executable.
  const QString demo =
      QCoreApplication::applicationDirPath() + "/lobby_xvfb_demo";
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {QString::fromUtf8(NYX_LOBBY_SOURCE_DIR "/testing/lobby_xvfb_check.py"),
       demo, QString::fromUtf8(NYX_LOBBY_SOURCE_DIR "/testdata/golden"),
       dir.path()},
      240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  // The script's report is printed after a pass as well; the check above shows it only on failure.
  std::cout << r.out.constData();
}

}  // namespace
