// Frame outlines drawn without the style: the same pixels as the style's
// own frame, and the style asked again only when the frame's look changes.

#include "mainwindow/plain_frame_outline.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "gtest/gtest.h"

namespace {

// Counts the frames the style is asked to draw.
class CountingStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_ShapedFrame)
      ++frames;
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  mutable int frames = 0;
};

QImage picture(QFrame* frame, const QRegion& part = QRegion()) {
  QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  frame->render(&image, QPoint(), part, QWidget::DrawChildren);
  return image;
}

struct Look {
  const char* name;
  QFrame::Shape shape;
  QFrame::Shadow shadow;
  int lineWidth;
  const char* styleSheet;
  bool kept;  // drawn without asking the style again
};

class PlainFrameOutlineTest : public testing::TestWithParam<Look> {};

TEST_P(PlainFrameOutlineTest, PaintsWhatTheStylePaints) {
  const Look& look = GetParam();
  CountingStyle style;
  QFrame plain, stripped;
  for (QFrame* f : {&plain, &stripped}) {
    f->setStyle(&style);
    f->setFrameShape(look.shape);
    f->setFrameShadow(look.shadow);
    f->setLineWidth(look.lineWidth);
    if (*look.styleSheet)
      f->setStyleSheet(look.styleSheet);
    f->resize(930, 660);
  }
  PlainFrameOutline::install(&stripped);
  const QImage expected = picture(&plain);
  ASSERT_EQ(expected, picture(&stripped));
  // A paint of part of the frame (two corners' pieces) leaves the rest.
  const QRegion part = QRegion(0, 0, 300, 200) + QRegion(700, 500, 230, 160);
  ASSERT_EQ(picture(&plain, part), picture(&stripped, part));
  // Another palette, then grown: still the style's pixels, not a colour
  // or a picture kept from before.
  QPalette dark = plain.palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  dark.setColor(QPalette::WindowText, QColor(0xc0, 0x80, 0x40));
  dark.setColor(QPalette::Dark, QColor(0x10, 0x90, 0x30));
  dark.setColor(QPalette::Light, QColor(0xe0, 0x30, 0x90));
  for (QFrame* f : {&plain, &stripped})
    f->setPalette(dark);
  const QImage darker = picture(&plain);
  ASSERT_EQ(darker, picture(&stripped));
  if (!*look.styleSheet)
    EXPECT_NE(expected, darker) << "the palette shows";
  for (QFrame* f : {&plain, &stripped})
    f->resize(1400, 900);
  ASSERT_EQ(picture(&plain), picture(&stripped));
  if (*look.styleSheet)
    return;  // the sheet's style draws its border itself
  // Once the ring is known, a paint asks the style nothing.
  const int before = style.frames;
  picture(&stripped);
  EXPECT_EQ(look.kept ? 0 : 1, style.frames - before);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, PlainFrameOutlineTest,
    testing::Values(
        Look{"StyledRaised", QFrame::StyledPanel, QFrame::Raised, 1, "", true},
        Look{"StyledPlain", QFrame::StyledPanel, QFrame::Plain, 1, "", true},
        Look{"BoxPlainWide", QFrame::Box, QFrame::Plain, 3, "", true},
        // Two colours of shade: the style's.
        Look{"PanelSunken", QFrame::Panel, QFrame::Sunken, 2, "", false},
        // Lines: the style's picture, drawn once per size and look.
        Look{"HLineSunken", QFrame::HLine, QFrame::Sunken, 1, "", true},
        Look{"VLineSunkenWide", QFrame::VLine, QFrame::Sunken, 3, "", true},
        Look{"VLinePlain", QFrame::VLine, QFrame::Plain, 1, "", true},
        // The client's style sheet's lines: a background, no frame.
        Look{"SheetLine", QFrame::HLine, QFrame::Sunken, 1,
             "QFrame { background-color: #d0d7de; border: none; max-height: 1px; }", true},
        // A style sheet's rounded border: the style's.
        Look{"RoundedSheet", QFrame::StyledPanel, QFrame::Raised, 1,
             "QFrame { border: 2px solid #1a5fb4; border-radius: 6px; }", false}),
    [](const testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace
