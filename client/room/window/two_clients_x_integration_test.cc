// Two signed-in clients in one meeting: testing/two_clients_xcheck.py runs
// two staged Corvala processes (beside this test program), each under Xvfb
// with its own D-Bus session, accessibility bus, data root and virtual
// devices, against the run's meeting service, account platform, IM and
// conference service, room server and test media server on 127.0.0.1. A
// starts a meeting and B joins it by number with its camera closed; A's
// shared desktop shows B a QR picture (read back with zbarimg) while A's
// frame hides behind its screen toolbar; A's mute all reaches the
// conference service naming B and closes B's microphone, the same request
// in B's name is refused; A asks for B's camera through the menu of B's
// row, B says yes and A's shot shows B's number; A opens its camera and
// B's engine takes it as published at the capture size A's settings file
// stores; A kicks B, who shows the kick text and its main window; nothing
// crashes and no secret reaches the clients' files.

#include "gtest/gtest.h"
#include "testing/meeting_run_test.h"

namespace {

TEST(TwoClientsXTest, AHostsBJoinsAndTheHostsControlsReachB) {
  RunMeetingCheck(QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR) +
                      "/testing/two_clients_xcheck.py",
                  {"convert", "xwininfo", "qrencode"}, 170000);
}

}  // namespace
