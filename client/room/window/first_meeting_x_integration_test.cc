// The first real meeting: testing/first_meeting_xcheck.py runs the staged
// Corvala (beside this test program) as a guest of a headless participant
// (the engine through its C library, driven by ctypes) in a free room of
// the room test server and the test media server, under Xvfb with its own
// D-Bus session and accessibility bus, the client joining through its own
// join road (IM service, conference, room parameters, room token). The
// client shows the participant's numbered camera, both hear each other's
// tone, the participants list follows the host (a second participant's
// forged host change is dropped by the server), the participant's leave
// takes its view away, the leave button ends the meeting and releases the
// guest's engine, nothing crashes and no token reaches the client's files.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(FirstMeetingXTest, TheStagedClientMeetsAHeadlessHostAsAGuest) {
  RunMeetingCheck(QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR) +
                      "/testing/first_meeting_xcheck.py",
                  {}, 280000);
}

}  // namespace
