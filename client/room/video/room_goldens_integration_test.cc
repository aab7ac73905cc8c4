// The pictures that are the behaviour of the room's small widgets against
// their goldens by ImageMagick's compare: the panel of a view without
// video, the waiting placeholder and a tip. NYX_UPDATE_GOLDENS=1 rewrites
// the goldens.

#include <functional>
#include <memory>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "widgets/c_tips_msg.h"
#include "room/video/c_video_view.h"
#include "testing/recording_render_view.h"
#include "testing/golden_compare.h"

namespace {

using nyx_os::test_tools::OnPath;

TEST(RoomGoldensTest, PanelsAndTipMatchTheirGoldens) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  QWidget probe;
  // Text sized in points covers other pixels at another DPI, so the test stops here before it
  // compares or rewrites a golden.
  ASSERT_EQ(96, probe.logicalDpiX());
  RecordingRenderViews sdk;

  struct Sample {
    const char* name;
    // Each function grabs its widget into an image that outlives the widget, which is gone on
    // return.
    std::function<QImage()> make;
  };
  const Sample samples[] = {
      {"view_no_video",
       [] {
         CVideoView view(nullptr, false);
         view.setUserId("vistor_42");
         view.SetVideoText("Guest 42");
         view.resize(240, 135);
         view.show();
         return view.grab().toImage();
       }},
      {"view_placeholder",
       [] {
         CVideoView view(nullptr, false);
         view.setPlaceholder(true);
         view.resize(240, 135);
         view.show();
         return view.grab().toImage();
       }},
      {"tip",
       [] {
         CTipsMsg tip(nullptr, 3000);
         tip.setStyleSheet("background-color: rgb(40, 40, 40); color: white;");
         tip.setFixedSize(218, 43);
         tip.setMsg(QString::fromUtf8("会议即将开始"), 3000);
         // The tip is never shown: grab() renders a hidden widget as well.
         return tip.grab().toImage();
       }},
  };
  QTemporaryDir dir;
  // Only the variable's presence counts, so even NYX_UPDATE_GOLDENS=0 rewrites the goldens.
  const bool update = qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS");
  for (const Sample& s : samples) {
    const QImage image = s.make();
    const QString golden =
        QString::fromUtf8(NYX_ROOM_GOLDENS) + "/" + s.name + ".png";
    const QString made = dir.path() + "/" + s.name + ".png";
    // An update saves straight over the golden and compares nothing; otherwise the picture goes to
    // the temporary directory, which is removed at the end.
    ASSERT_TRUE(image.save(update ? golden : made)) << s.name;
    if (update)
      continue;
    const int n = differingPixels(golden, made, "2%");
    // A negative count would slip under the limit below, so it has to fail first.
    ASSERT_GE(n, 0) << s.name;
    // One percent of the pixels may differ, rounded down: 324 of the 32400 in a 240x135 view, 93
    // of the tip's 9374.
    EXPECT_LE(n, image.width() * image.height() / 100)
        << s.name << " differs in " << n << " pixels";
  }
}

}  // namespace
