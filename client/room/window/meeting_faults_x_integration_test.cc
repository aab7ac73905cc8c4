// A meeting that outlives its servers: testing/meeting_faults_xcheck.py
// runs the staged Corvala (beside this test program) as a guest of a
// headless participant in a free room of the room test server and the test
// media server, under Xvfb with its own buses. The room server's link is
// cut for five seconds, then the media server is restarted with nothing of
// the meeting left: after each the room window shows the participant's
// moving camera and both in its list again, and the client hears the
// participant, without a restart of the program.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(MeetingFaultsXTest, TheRoomWindowShowsTheMeetingAgainAfterEachFault) {
  RunMeetingCheck(QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR) +
                      "/testing/meeting_faults_xcheck.py",
                  {}, 300000);
}

}  // namespace
