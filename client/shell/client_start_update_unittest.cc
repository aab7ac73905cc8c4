/*
 * Runs a table of update replies through handleUpdateReply and checks the levels the updater was
 * started with and the boxes shown. With ret 0 and need_upgrade set it starts, at level 0 if
 * must_upgrade is set too, else at 2. A ret of -1 shows its text, if it has one; a ret of 7 does
 * neither.
 */
#include <QString>

#include "gtest/gtest.h"
#include "http/http_records.h"
#include "shell/client_start.h"
#include "testing/recording_box_presenter.h"
#include "updatecontroller.h"

namespace {

UpdateInfo reply(int ret, bool must, bool need, const QString& msg) {
  UpdateInfo info;
  info.ret = ret;
  info.must_upgrade = must;
  info.need_upgrade = need;
  info.msg = msg;
  return info;
}

TEST(UpdateCheckTest, StartsTheUpdaterOrShowsTheFailure) {
  const struct {
    const char* name;
    UpdateInfo info;
    QList<int> levels;
    int boxes;
  } cases[] = {
      {"must and need", reply(0, true, true, ""), {0}, 0},
      {"need only", reply(0, false, true, ""), {2}, 0},
      {"neither", reply(0, false, false, ""), {}, 0},
      {"failure with text", reply(-1, false, false, "site unknown"), {}, 1},
      {"proxy page", reply(-1, false, false, ""), {}, 0},
      {"refusal", reply(7, true, true, "no"), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBoxPresenter boxes;
    QtAutoUpdater::UpdateController controller("./no-such-maintenancetool");
    handleUpdateReply(controller, c.info);
    EXPECT_EQ(c.levels, controller.startedLevels());
    // Must be an ASSERT: the text check below indexes boxes[0].
    ASSERT_EQ(size_t(c.boxes), boxes.boxes.size());
    if (c.boxes) {
      EXPECT_EQ("site unknown", boxes.boxes[0].text);
    }
  }
}

}  // namespace
