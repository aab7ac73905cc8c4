// Two signed-in clients and a reserved meeting:
// testing/reserve_meeting_xcheck.py runs two staged Corvala (each on its own
// display, buses and data root) against the services of
// client/testing/meeting_run.py, driven through the accessibility bus. A
// reserves a meeting with B invited (the IM service records a reserved create
// for 16 with the empty agenda's compact JSON, then the invitation); B's
// not-started tab shows it after a refresh and its detail page both members; A
// cancels it on its detail page and B's list empties; A starts a meeting with B
// picked and B's in-progress tab shows it within its refresh; nothing crashes
// and no secret is written.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(ReserveMeetingXTest, TwoClientsReserveCancelAndStartAMeetingTheOtherSees) {
  RunMeetingCheck(QString::fromUtf8(NYX_MAINWINDOW_SOURCE_DIR) +
                      "/testing/reserve_meeting_xcheck.py",
                  {}, 170000, {"gi"});
}

}  // namespace
