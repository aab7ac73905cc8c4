// The avatar editor's cut checked by ImageMagick: the PNG of a camera
// picture at level 15 is the same rectangle that `convert -crop` cuts from
// the file, and `identify` reads its size.

#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "settings/testing/avatar_samples.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

TEST(AvatarOutsideTest, TheCutMatchesConvertsCropOfTheSameRectangle) {
  NYX_REQUIRE_TOOL(OnPath("convert"), "convert (imagemagick)");
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  NYX_REQUIRE_TOOL(OnPath("identify"), "identify (imagemagick)");
  QTemporaryDir dir;
  const QString source = dir.filePath("camera.jpg");
  ASSERT_TRUE(writeSampleJpeg(source, 4000, 3000));

  // Base 346 x 260, scale 2: the viewport shows 130 x 130 of the base,
  // from (50, 30): 1502 x 1500 of the picture from (578, 346).
  const QByteArray png = cutWithEditor(source, 15, QPoint(100, 60));
  ASSERT_FALSE(png.isEmpty());
  const QString ours = dir.filePath("ours.png");
  {
    QFile file(ours);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
  }
  const ToolRun size = runTool("identify", {"-format", "%w %h", ours});
  ASSERT_EQ(0, size.exitCode) << size.err.toStdString();
  EXPECT_EQ("1502 1500", size.out.trimmed().toStdString());

  const QString theirs = dir.filePath("theirs.png");
  const ToolRun crop = runTool(
      "convert", {source, "-crop", "1502x1500+578+346", "+repage", theirs});
  ASSERT_EQ(0, crop.exitCode) << crop.err.toStdString();
  // compare writes the count of differing pixels to stderr; 1 means "they
  // differ", which the count then says by how much.
  const ToolRun diff = runTool(
      "compare", {"-metric", "AE", "-fuzz", "1%", ours, theirs, "null:"});
  ASSERT_NE(-1, diff.exitCode) << diff.err.toStdString();
  bool number = false;
  const double differing = diff.err.trimmed().toDouble(&number);
  ASSERT_TRUE(number) << diff.err.toStdString();
  EXPECT_EQ(0, differing) << diff.err.toStdString();
}

}  // namespace
