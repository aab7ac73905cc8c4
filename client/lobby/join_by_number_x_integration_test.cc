// Joining meetings by number, the whole program:
// testing/join_by_number_xcheck.py runs staged Corvala clients (beside this
// test program) under Xvfb, each with its own D-Bus session, accessibility
// bus, data root and virtual devices, against the meeting service, the
// conference service, the room server and the test media server on
// 127.0.0.1. A member types a number on the join page and sees the
// headless host's numbered camera in its room frame; a guest joins a
// password room through the password dialog (a wrong password refused by
// the service's MD5 check, the right one let in); an invitation's refusal
// reaches the conference service with its code and its acceptance joins;
// no secret reaches what the clients wrote.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(JoinByNumberXTest, MembersGuestsAndInviteesJoinByNumber) {
  RunMeetingCheck(QString::fromUtf8(NYX_LOBBY_SOURCE_DIR) +
                      "/testing/join_by_number_xcheck.py",
                  {"openbox", "openssl"}, 170000);
}

}  // namespace
