// The video page on the real engine, on real X servers: the driver
// (room/testing/pages_harness_xcheck.py) starts the test signalling
// server with the test media server, two pages_harness processes on
// Xvfb servers of their own with the virtual cameras 1 and 2, and reads
// both numbers back from a shot of each screen with zbarimg; with the RTSP
// device (GStreamer's test server, a user and a password) as host 0's
// camera and microphone, host 1 shows its bars and hears its tone, and the
// user and password are in no log; with eight more participants (harness
// processes that only publish), every number sits in its own cell of the
// gallery and the next page shows the tenth; under openbox, a participant
// applies for control of a shared desktop from the title label's menu
// through the accessibility bus, the sharer's box grants it, the label
// turns orange and pointer moves over the centre move the sharer's
// pointer, on either half of a screen twice a monitor wide; a window
// showing a QR code, shared from the screen-share page's items, reads as
// the code's text in the peer's centre view and marks its sharer in the
// peer's participants list; signed in to the IM service, a message typed
// into the chat page through the accessibility bus shows in the peer's
// list and bubble, a third account's private message does not, and
// neither text is in any log; a mix recording of the gallery through the
// record manager converts with kvf2mp4 into an MP4 whose H.264 picture
// shows both numbers to zbarimg in a frame that ffmpeg extracts.

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

void runDriver(const QStringList& options) {
  for (const char* tool : {"Xvfb", "xprop", "import", "convert", "zbarimg",
                           "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  QStringList args{QString::fromUtf8(NYX_PAGES_SOURCE_DIR) +
                       "/testing/pages_harness_xcheck.py",
                   QString::fromUtf8(NYX_PAGES_HARNESS),
                   QString::fromUtf8(NYX_MEDIA_SERVER),
                   QString::fromUtf8(NYX_SOURCE_FIXTURES),
                   QString::fromUtf8(NYX_PDU_DIR)};
  args << options;
  const ToolRun r = runTool("/usr/bin/python3", args, 240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

TEST(PagesHarnessXTest, TwoHostsShowTheirOwnAndThePeersNumbers) {
  runDriver({"--gallery"});
}

TEST(PagesHarnessXTest, TheRtspDeviceIsHost0sCameraAndMicrophone) {
  runDriver({"--gallery", "--rtsp"});
}

TEST(PagesHarnessXTest, TheGalleryOfTenShowsEveryNumberInItsCell) {
  runDriver({"--ten"});
}

TEST(PagesHarnessXTest, TheAudioPageCarriesTheToneAndKeepsMuteAll) {
  runDriver({"--audio"});
}

TEST(PagesHarnessXTest, ABoardIsSharedOverThePeersFrameAndLeavesWithItsOwner) {
  NYX_REQUIRE_TOOL(OnPath("xdotool"), "xdotool");
  runDriver({"--board"});
}

TEST(PagesHarnessXTest, AMixRecordingOfTheGalleryConvertsToAnMp4) {
  for (const char* tool : {"ffprobe", "ffmpeg"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  qputenv("NYX_KVF2MP4", NYX_KVF2MP4);
  runDriver({"--record"});
}

TEST(PagesHarnessXTest, ARemoteControlGrantedInTheBoxMovesTheSharersPointer) {
  for (const char* tool : {"xdotool", "openbox"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"pyatspi"}),
                   "python3-pyatspi");
  runDriver({"--remote"});
}

TEST(PagesHarnessXTest, ASharedWindowsCodeReadsInThePeersCentre) {
  for (const char* tool : {"xdotool", "openbox", "qrencode", "convert", "xwininfo"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  runDriver({"--share"});
}

TEST(PagesHarnessXTest, AMessageTypedInTheChatPageReachesThePeersListAndBubble) {
  for (const char* tool : {"xdotool", "openssl"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"pyatspi"}),
                   "python3-pyatspi");
  runDriver({"--chat"});
}

}  // namespace
