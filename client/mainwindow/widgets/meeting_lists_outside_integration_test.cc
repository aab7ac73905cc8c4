// The meeting cards (one per state) and a full member grid against their
// goldens by ImageMagick's compare, painted offscreen; and on an X server
// under Xvfb the invitation pop-up and the leave dialog, driven by
// testing/invitation_xvfb_check.py.

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QTemporaryDir>

#include <iostream>

#include "gtest/gtest.h"
#include "http/testing/time_zone.h"
#include "mainwindow/lists/conf_info_list_view.h"
#include "mainwindow/lists/conf_member_list_wgt.h"
#include "mainwindow/widgets/testing/golden_compare.h"
#include "nyx_os/testing/outside_tool.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

// Saves |image| as the golden |name| under NYX_UPDATE_GOLDENS, else
// compares it with the golden: at most 1 % of its pixels may differ.
void expectGolden(const QImage& image, const QString& name) {
  // The goldens are made at one density.
  ASSERT_EQ(QWidget().logicalDpiX(), 96);
  // Shared by all calls and deleted with its contents at exit, so each |name| has to be its own.
  static QTemporaryDir dir;
  const QString golden = QString::fromUtf8(NYX_WIDGETS_GOLDENS) + "/" + name + ".png";
  const QString made = dir.path() + "/" + name + ".png";
  const bool update = qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS");
  // A failed assertion leaves only this function; the calling test goes on to its next image.
  ASSERT_TRUE(image.save(update ? golden : made)) << name.toStdString();
  if (update)
    return;
  const int n = differingPixels(golden, made);
  // A negative count would pass the limit below, so it is refused first.
  ASSERT_GE(n, 0) << name.toStdString();
  // Whole pixels, rounded down: a card of 400 by 120 has 48000, so up to 480 may differ.
  EXPECT_LE(n, image.width() * image.height() / 100)
      << name.toStdString() << " differs in " << n << " pixels";
}

Agent_ConfMemberEntry member(const QString& id, const QString& name) {
  Agent_ConfMemberEntry m;
  m.memberId = id;
  m.field2 = name;
  return m;
}

// The painted times must not depend on the day or place of the run, so the zone is set to UTC and
// the delegate's clock stands still.
TEST(MeetingListsOutsideTest, CardsMatchTheirGoldensPerState) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  ScopedTimeZone zone("UTC");
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1797674400);  // 2026-12-19 10:00
  for (int state = 1; state <= 4; ++state) {
    ConfInfoListView view;
    view.setFrameShape(QFrame::NoFrame);
    view.cardDelegate()->setClock([now] { return now; });
    ConferenceBriefInfo info;
    info.ConfID = "81234567";
    info.Topic = QString::fromUtf8("季度计划评审 Quarterly planning review for the whole team");
    info.CreaterName = QString::fromUtf8("王小明");
    // The start is 09:00 on the fixed day and ReserveTime is 10:00 on the day after.
    info.StartTime = 1797674400 - 3600;
    info.ReserveTime = 1797674400 + 86400;
    info.State = state;
    // This makes 6, 9, 12 and 15 members for states 1 to 4, so index 1 below exists in each.
    for (int i = 0; i < 3 + 3 * state; ++i)
      info.Members << member("user" + QString::number(i), QString::fromUtf8("成员") + QString::number(i));
    info.Members[1].memberId = "vistor1797674400";
    view.addConference(info);
    view.resize(400, 120);
    expectGolden(view.grab().toImage(), "conf_card_state" + QString::number(state));
  }
}

TEST(MeetingListsOutsideTest, SeventeenMemberGridMatchesItsGolden) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  ConfMemberListWgt grid;
  QList<ConferenceMemberInfo> members;
  // Names alternate between Latin and Chinese, and every third member from the first has state 1:
  // six of the 17.
  for (int i = 0; i < 17; ++i) {
    ConferenceMemberInfo m;
    m.memberId = "member" + QString::number(i);
    m.memberName = i % 2 ? QString::fromUtf8("张三李四五") : "Ann" + QString::number(i);
    m.state = i % 3 == 0 ? 1 : 0;
    members << m;
  }
  grid.addMembers(members);
  // The height comes from addMembers() and only the width is set below; a wrong height ends the
  // test before a golden is compared or overwritten.
  ASSERT_EQ(grid.height(), 222);
  grid.resize(480, grid.height());
  expectGolden(grid.grab().toImage(), "member_grid_17");
}

TEST(MeetingListsOutsideTest, InvitationAndLeaveDialogOnXvfb) {
  for (const char* tool : {"Xvfb", "xprop", "xwininfo", "xdotool", "dbus-daemon",
                           "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}), "python3-dogtail python3-pyatspi");
  // The demo is looked for beside the test program, so it has to be built into the same directory.
  const QString demo = QCoreApplication::applicationDirPath() + "/invitation_xvfb_demo";
  const ToolRun r = runTool("/usr/bin/python3",
                            {QString::fromUtf8(NYX_WIDGETS_SOURCE_DIR) +
                                 "/testing/invitation_xvfb_check.py",
                             demo},
                            240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  // The script's output is printed when it succeeds too.
  std::cout << r.out.constData();
}

}  // namespace
