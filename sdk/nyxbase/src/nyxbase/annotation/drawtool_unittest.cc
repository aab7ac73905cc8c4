#include "src/nyxbase/annotation/drawtool.h"

#include <memory>

#include "gtest/gtest.h"
#include "src/nyxbase/annotation/testing/recording_tool_renderer.h"

namespace rtcimp {
namespace {

using Call = RecordingToolRenderer::Call;

class DrawToolTest : public testing::Test {
 protected:
  DrawToolTest() {
    context_.SetDisplayRect(tagRect(0, 0, 200, 100));
    context_.SetAnnotationRect(tagRect(0, 0, 200, 100));
    context_.SetDrawWindow(vexo::nyx::WindowId(7));
    context_.SetRenderer(&renderer_);
  }

  std::unique_ptr<DrawTool> Tool(int type) {
    return std::unique_ptr<DrawTool>(DrawTool::Create(type));
  }

  RecordingToolRenderer renderer_;
  NYXContext context_;
};

TEST(NYXContextTest, DefaultsResetAndScaledWidth) {
  NYXContext context;
  EXPECT_EQ(1, context.GetLineArrow());
  EXPECT_EQ(1, context.GetLineWidth());
  EXPECT_EQ(0xFF000000u, context.GetLineColor().value);
  EXPECT_EQ(0xFF000000u, context.GetFillColor().value);
  EXPECT_FALSE(context.GetDisplayWindow().IsValid());
  EXPECT_FALSE(context.GetDrawWindow().IsValid());
  EXPECT_EQ(tagRect(), context.GetDisplayRect());
  EXPECT_FALSE(context.GetZoomMode());

  context.SetZoomMode(true);
  context.SetLineColor(tagColor(1, 2, 3, 4));
  context.SetLineWidth(9);
  context.SetLineArrow(vexo::nyx::line_arrow_both);
  context.SetDisplayWindow(vexo::nyx::WindowId(3));
  context.SetDisplayRect(tagRect(10, 0, 5, 5));  // stored as given
  EXPECT_EQ(tagRect(10, 0, 5, 5), context.GetDisplayRect());
  context.Reset();
  EXPECT_TRUE(context.GetZoomMode());
  EXPECT_EQ(0xFF000000u, context.GetLineColor().value);
  EXPECT_EQ(1, context.GetLineWidth());
  EXPECT_EQ(1, context.GetLineArrow());
  EXPECT_FALSE(context.GetDisplayWindow().IsValid());
  EXPECT_EQ(tagRect(), context.GetDisplayRect());

  struct Case {
    int width;
    tagRect display;
    tagRect annotation;
    int scaled;
  } const cases[] = {
      {4, tagRect(0, 0, 1280, 720), tagRect(0, 0, 1920, 1080), 3},
      // No annotation size: the chosen width, unscaled.
      {4, tagRect(0, 0, 1280, 720), tagRect(0, 0, 0, 0), 4},
      {7, tagRect(), tagRect(), 7},
      {1, tagRect(0, 0, 1280, 720), tagRect(5, 5, 5, 5), 1},
      {4, tagRect(0, 0, 0, 720), tagRect(0, 0, 0, 360), 8},
      {1, tagRect(0, 0, 100, 100), tagRect(0, 0, 1000, 1000), 1},
  };
  for (const Case& c : cases) {
    NYXContext scaled;
    scaled.SetLineWidth(c.width);
    scaled.SetDisplayRect(c.display);
    scaled.SetAnnotationRect(c.annotation);
    EXPECT_EQ(c.scaled, scaled.GetDisplayLineWidth());
  }
}

TEST_F(DrawToolTest, FactoriesMakeOneClassPerBit) {
  for (int type : {1, 32, 512}) {
    std::unique_ptr<AnnotationObject> made(
        AnnotationObject::Create(static_cast<vexo::nyx::AnnotationToolType>(type)));
    ASSERT_TRUE(made) << type;
    EXPECT_EQ(1, made->ToolType());
    EXPECT_FALSE(made->Draw(context_, true));
    std::unique_ptr<DrawTool> tool = Tool(type);
    EXPECT_EQ(nullptr, tool->Clone(context_));
    EXPECT_FALSE(tool->TouchDown({1, 1}, context_));
    EXPECT_FALSE(tool->IsDrawing());
  }
  for (int type : {2, 4, 8, 16, 64, 128, 256, 1024, 2048, 4096, 8192}) {
    std::unique_ptr<AnnotationObject> made(
        AnnotationObject::Create(static_cast<vexo::nyx::AnnotationToolType>(type)));
    ASSERT_TRUE(made) << type;
    EXPECT_EQ(type, made->ToolType());
    EXPECT_TRUE(Tool(type)) << type;
  }
  for (int type : {0, 3, 6, 16384, -1})
    EXPECT_EQ(nullptr, Tool(type)) << type;
}

TEST_F(DrawToolTest, PressAtTheEdgeIsTakenOnePixelOutIsNot) {
  struct Case {
    tagPoint press;
    bool taken;
  } const cases[] = {{{200, 100}, true}, {{0, 0}, true},   {{201, 50}, false},
                     {{50, 101}, false}, {{-1, 0}, false}};
  for (const Case& c : cases) {
    std::unique_ptr<DrawTool> line = Tool(vexo::nyx::att_line);
    EXPECT_EQ(c.taken, line->TouchDown(c.press, context_));
    EXPECT_EQ(c.taken, line->IsDrawing());
  }
}

TEST_F(DrawToolTest, DragsArePinnedAndRepeatsIgnored) {
  std::unique_ptr<DrawTool> tool = Tool(vexo::nyx::att_rectangle);
  EXPECT_FALSE(tool->MoveTo({5, 5}, context_));  // not pressed
  ASSERT_TRUE(tool->TouchDown({10, 10}, context_));
  EXPECT_FALSE(tool->TouchDown({20, 20}, context_));  // already pressed
  EXPECT_TRUE(tool->MoveTo({300, -40}, context_));
  EXPECT_FALSE(tool->MoveTo({250, -1}, context_));  // pinned to the same
  EXPECT_TRUE(tool->TouchUp({-5, 500}, context_));
  EXPECT_FALSE(tool->TouchUp({1, 1}, context_));
  Annotation2Point* shape =
      dynamic_cast<Annotation2Point*>(dynamic_cast<AnnotationObject*>(tool.get()));
  ASSERT_TRUE(shape);
  EXPECT_EQ(tagPoint(10, 10), shape->start());
  EXPECT_EQ(tagPoint(0, 100), shape->end());

  // Press, one move, release: previews, then the commit.
  const std::vector<Call> calls = renderer_.calls();
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ(Call::kDrawWindow, calls[0].kind);
  EXPECT_EQ(tagPoint(200, 0), calls[1].shape.end);
  EXPECT_EQ(Call::kDrawWindow, calls[2].kind);
  EXPECT_EQ(Call::kDisplay, calls[3].kind);
  EXPECT_TRUE(calls[3].present);
  EXPECT_EQ(4, calls[3].shape.tool_type);
}

TEST_F(DrawToolTest, StampsArePlacedAtTheRelease) {
  struct Case {
    int type;
    tagPoint start;
    tagPoint end;
  } const cases[] = {{vexo::nyx::att_success, {82, 92}, {100, 107}},
                     {vexo::nyx::att_failure, {84, 92}, {100, 108}},
                     {vexo::nyx::att_arrow, {76, 91}, {100, 109}}};
  for (const Case& c : cases) {
    renderer_.clear();
    std::unique_ptr<DrawTool> tool = Tool(c.type);
    ASSERT_TRUE(tool->TouchDown({10, 10}, context_));
    EXPECT_FALSE(tool->MoveTo({50, 50}, context_));
    ASSERT_TRUE(tool->TouchUp({100, 100}, context_));
    std::unique_ptr<AnnotationObject> copy(tool->Clone(context_));
    Annotation2Point* shape = dynamic_cast<Annotation2Point*>(copy.get());
    ASSERT_TRUE(shape) << c.type;
    EXPECT_EQ(c.start, shape->start()) << c.type;
    EXPECT_EQ(c.end, shape->end()) << c.type;
    // No preview: only the commit paints.
    ASSERT_EQ(1u, renderer_.calls().size());
    EXPECT_EQ(Call::kDisplay, renderer_.calls()[0].kind);
  }
}

TEST_F(DrawToolTest, HighlightToolsPlaceAtThePressAndPaintNothing) {
  std::unique_ptr<DrawTool> text = Tool(vexo::nyx::att_hlight_texttag);
  ASSERT_TRUE(text->TouchDown({200, 50}, context_));
  std::unique_ptr<AnnotationObject> tag(text->Clone(context_));
  ASSERT_EQ(128, tag->ToolType());
  EXPECT_EQ(tagPoint(120, 34), dynamic_cast<Annotation2Point*>(tag.get())->start());
  EXPECT_EQ(tagPoint(200, 66), dynamic_cast<Annotation2Point*>(tag.get())->end());
  EXPECT_TRUE(text->TouchUp({1, 1}, context_));

  std::unique_ptr<DrawTool> point = Tool(vexo::nyx::att_hlight_point);
  ASSERT_TRUE(point->TouchDown({30, 40}, context_));
  EXPECT_FALSE(point->MoveTo({31, 40}, context_));
  EXPECT_TRUE(point->TouchUp({31, 40}, context_));
  std::unique_ptr<AnnotationObject> mark(point->Clone(context_));
  EXPECT_EQ(tagPoint(30, 40), dynamic_cast<Annotation2Point*>(mark.get())->end());
  EXPECT_TRUE(renderer_.calls().empty());
}

TEST_F(DrawToolTest, PolylineKeepsDistinctMovesAndTheRelease) {
  std::unique_ptr<DrawTool> tool = Tool(vexo::nyx::att_polyline);
  ASSERT_TRUE(tool->TouchDown({1, 1}, context_));
  tool->MoveTo({2, 2}, context_);
  tool->MoveTo({2, 2}, context_);
  tool->MoveTo({3, 3}, context_);
  ASSERT_TRUE(tool->TouchUp({3, 3}, context_));
  std::unique_ptr<AnnotationObject> copy(tool->Clone(context_));
  AnnotationPolyline* line = dynamic_cast<AnnotationPolyline*>(copy.get());
  ASSERT_TRUE(line);
  EXPECT_EQ((std::vector<tagPoint>{{1, 1}, {2, 2}, {3, 3}, {3, 3}}),
            line->points());
  EXPECT_EQ(tagRect(1, 1, 3, 3), line->object_rect());
}

TEST_F(DrawToolTest, CloneTakesTheContextsStyle) {
  context_.SetLineWidth(5);
  context_.SetLineColor(tagColor(9, 8, 7, 255));
  context_.SetLineArrow(vexo::nyx::line_arrow_end);
  context_.SetZoomMode(true);
  std::unique_ptr<DrawTool> tool = Tool(vexo::nyx::att_line);
  ASSERT_TRUE(tool->TouchDown({10, 10}, context_));
  ASSERT_TRUE(tool->TouchUp({20, 30}, context_));
  std::unique_ptr<AnnotationObject> copy(tool->Clone(context_));
  EXPECT_EQ(5, copy->line_width());
  EXPECT_EQ(tagColor(9, 8, 7, 255), copy->GetLineColor());
  EXPECT_EQ(4, copy->line_arrow());
  EXPECT_TRUE(copy->zoom_mode());
  EXPECT_EQ(tagRect(0, 0, 200, 100), copy->display_rect());
  EXPECT_EQ(tagRect(10, 10, 21, 31), copy->object_rect());
  EXPECT_EQ("", copy->GetObjectId());

  // Drawn in its own style; a disabled object paints nothing.
  renderer_.clear();
  EXPECT_TRUE(copy->Draw(context_, false));
  std::vector<ToolShape> shown = renderer_.display();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(5, shown[0].line_width);
  EXPECT_EQ(tagPoint(20, 30), shown[0].end);
  renderer_.clear();
  copy->SetEnable(false);
  EXPECT_TRUE(copy->Draw(context_, true));
  EXPECT_TRUE(renderer_.calls().empty());
}

}  // namespace
}  // namespace rtcimp
