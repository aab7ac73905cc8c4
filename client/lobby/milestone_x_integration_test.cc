// The newcomer's meeting, the client's milestone: client/testing/
// milestone_xcheck.py runs two staged Corvala clients (beside this test
// program), each under Xvfb with its own display, D-Bus session,
// accessibility bus, data root and virtual camera, microphone and speaker,
// against the meeting service and account platform, the IM and conference
// service and the room server with the test media server, all on
// 127.0.0.1. Driven through dogtail as a user drives them: both sign in,
// A makes a meeting and B joins it by number; each room window shows the
// other's numbered camera with rising frames and each speaker plays the
// other's tone; a chat text and A's shared screen reach B; both leave; a
// feedback uploads A's log archive; both quit with status 0 and leave no
// crash dump. Launch parameters and a named-pipe message then bring guests
// into a headless participant's meeting. No password, token or digest is
// in anything a client wrote or in the feedback archive.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(MilestoneXTest, TwoSignedInClientsMeetAndGuestsComeByLaunchAndPipe) {
  RunMeetingCheck(
      QString::fromUtf8(NYX_CLIENT_TESTING_DIR) + "/milestone_xcheck.py",
      {"convert", "xwininfo", "qrencode", "socat", "openbox"}, 280000);
}

}  // namespace
