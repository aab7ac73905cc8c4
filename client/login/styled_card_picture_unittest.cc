// A card's style-sheet box drawn from a picture: the pixels the style
// draws, the picture drawn again when the look changes, and the style's
// own drawing wherever a copy would not be the same.

#include "login/styled_card_picture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>

#include <memory>

#include "gtest/gtest.h"
#include "shell/translucency_fallback.h"

namespace {

constexpr char kCard[] =
    "#card { background-color: #ffffff; border: 1px solid #d0d7de; border-radius: 6px; }";

// A see-through window holding one card, shown, its box drawn from a
// picture from the first paint on (or by Qt alone).
struct CardWindow {
  explicit CardWindow(const char* styleSheet = kCard, bool withPicture = true) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setStyleSheet(styleSheet);
    window.resize(200, 150);
    card = new QWidget(&window);
    card->setObjectName("card");
    card->setGeometry(10, 10, 160, 120);
    if (withPicture)
      picture = StyledCardPicture::install(card);
    window.show();
    QApplication::processEvents();
  }
  // The window's surface after |rounds| paints of the card (a surface
  // without an alpha channel keeps what the last paint left, and edge
  // pixels blend towards their colour paint after paint).
  QImage surface(int rounds = 40) {
    for (int i = 0; i < rounds; ++i)
      card->repaint();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
  }
  QWidget window;
  QWidget* card = nullptr;
  StyledCardPicture* picture = nullptr;
};

// What the style draws for the card, over nothing.
QImage styleBox(QWidget* card) {
  QImage box(card->size(), QImage::Format_ARGB32_Premultiplied);
  box.fill(0);
  QPainter painter(&box);
  QStyleOption option;
  option.initFrom(card);
  card->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, card);
  return box;
}

// Compares the card's part of |surface| with the style's |box|: a pixel
// the box covers whole is that pixel exactly; an edge pixel covered at
// least half, drawn over itself paint after paint, is the box's colour
// within two steps (the fainter ones still show what lay there before).
void expectBox(const QImage& surface, const QPoint& at, const QImage& box) {
  int opaque = 0, mismatched = 0;
  for (int y = 0; y < box.height(); ++y) {
    for (int x = 0; x < box.width(); ++x) {
      const QRgb want = box.pixel(x, y);
      const QRgb got = surface.pixel(at.x() + x, at.y() + y);
      if (qAlpha(want) == 255) {
        ++opaque;
        if ((want & 0xffffff) != (got & 0xffffff))
          ++mismatched;
      } else if (qAlpha(want) >= 128) {
        const QRgb solid = qUnpremultiply(want);
        for (int shift : {0, 8, 16}) {
          const int d = int((solid >> shift) & 0xff) - int((got >> shift) & 0xff);
          if (d > 2 || d < -2) {
            ++mismatched;
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(opaque, box.width() * box.height() / 2);
  EXPECT_EQ(mismatched, 0);
}

struct Look {
  const char* name;
  const char* styleSheet;
};

class StyledCardPictureLooks : public testing::TestWithParam<Look> {};

// Boxes of every kind: each paint copies the one picture, whose pixels are
// the style's.
TEST_P(StyledCardPictureLooks, PaintsWhatTheStylePaints) {
  CardWindow w(GetParam().styleSheet);
  EXPECT_FALSE(w.card->testAttribute(Qt::WA_StyledBackground));
  expectBox(w.surface(), w.card->pos(), styleBox(w.card));
  EXPECT_EQ(w.picture->picturesDrawn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, StyledCardPictureLooks,
    testing::Values(Look{"RoundedBordered", kCard},
                    Look{"Bordered", "#card { background-color: #f6f8fa; border: 2px solid #1a5fb4; }"},
                    Look{"Rounded", "#card { background-color: #2b2d31; border-radius: 9px; }"},
                    Look{"Plain", "#card { background-color: #eaeef2; }"}),
    [](const testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

// A change of the style sheet, the card's size or its palette draws the
// picture again: what shows is the new look, never the old picture.
TEST(StyledCardPictureTest, ChangedLooksDrawThePictureAgain) {
  CardWindow w;
  StyledCardPicture* picture = w.picture;
  w.surface();
  ASSERT_EQ(picture->picturesDrawn(), 1);

  w.window.setStyleSheet(
      "#card { background-color: #1a5fb4; border: 3px solid #c01c28; border-radius: 4px; }");
  QApplication::processEvents();
  expectBox(w.surface(), w.card->pos(), styleBox(w.card));
  EXPECT_EQ(picture->picturesDrawn(), 2);

  w.card->resize(120, 90);
  QApplication::processEvents();
  expectBox(w.surface(), w.card->pos(), styleBox(w.card));
  EXPECT_EQ(picture->picturesDrawn(), 3);

  // The application's style sheet applied again, as a site's own look is.
  w.window.setStyleSheet(QString());
  qApp->setStyleSheet("#card { background-color: #f6f8fa; border: 1px solid #57606a; }");
  QApplication::processEvents();
  expectBox(w.surface(), w.card->pos(), styleBox(w.card));
  EXPECT_EQ(picture->picturesDrawn(), 4);
  qApp->setStyleSheet(QString());

  // Rules without a box: nothing is drawn for the card any more.
  w.window.setStyleSheet("#card { color: #1f2328; }");
  QApplication::processEvents();
  w.surface();
  EXPECT_EQ(picture->picturesDrawn(), 4);
  EXPECT_FALSE(w.card->testAttribute(Qt::WA_StyledBackground));
}

// Where a copy could differ, the style draws the box itself: a window made
// opaque for want of a compositing manager, and a grab into a picture of
// the caller's, which equals the grab of a card without the picture.
TEST(StyledCardPictureTest, ElsewhereTheStyleDrawsTheBox) {
  CardWindow with, without(kCard, false);
  StyledCardPicture* picture = with.picture;
  with.window.setProperty(TranslucencyFallback::kOpaqueProperty, true);
  const int drawn = picture->picturesDrawn();
  expectBox(with.surface(), with.card->pos(), styleBox(with.card));
  EXPECT_EQ(picture->picturesDrawn(), drawn);

  with.window.setProperty(TranslucencyFallback::kOpaqueProperty, false);
  const QImage grabbed = with.window.grab().toImage();
  EXPECT_EQ(grabbed, without.window.grab().toImage());
  EXPECT_EQ(picture->picturesDrawn(), drawn);
}

}  // namespace
