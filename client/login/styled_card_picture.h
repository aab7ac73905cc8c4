#pragma once

// Draws the box a style sheet gives a window's card (its background,
// border and rounded corners) from a picture the style drew once, where
// the style would draw it again at every paint: a bordered, rounded box
// the size of a window costs the style some ten times a copy of it.
// - The picture is drawn by the style itself, at the card's size, for the
//   card's state, style, palette and font, and drawn again when any of
//   them changed or the style sheet was applied again.
// - It is copied only where nothing lies under the card: the card sits
//   straight on its see-through window, which paints nothing of its own,
//   and the paint goes to the window's own surface. A see-through
//   window's surface is cleared before each paint: laid over nothing,
//   the picture's pixels are the ones the style would draw. (A surface
//   without an alpha channel, as the offscreen platform's, is not
//   cleared and shows no see-through pixel right anyway: there the
//   rounded corners' edge pixels may round one step apart.) Anywhere
//   else (a window made opaque for want of a compositing manager, a grab
//   into a picture of the caller's) the style draws the box as it always
//   does.
//
// The card's own paint event must draw nothing (a plain QWidget): the
// style sheet's box is drawn from its paint event on, no longer before it.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStyle>

class QPainter;
class QRegion;
class QWidget;

class StyledCardPicture : public QObject {
 public:
  // Installs itself on |card|, whose child it becomes.
  static StyledCardPicture* install(QWidget* card);

  // How many times the style drew the picture (for tests).
  int picturesDrawn() const { return picturesDrawn_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit StyledCardPicture(QWidget* card);
  // Takes the box over from Qt's painting when the style sheet gave the
  // card one.
  void takeOver();
  // Whether a copy of the picture into |painter| is what the style would
  // draw there.
  bool overNothing(QPainter* painter) const;
  void paintBox(QPainter* painter, const QRegion& region);

  QWidget* card_;
  bool owned_ = false;
  struct Key {
    QSize size;
    qreal ratio = 0;
    QStyle::State state;
    const void* style = nullptr;
    qint64 palette = -1;
    QString font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const Key& o) const {
      return size == o.size && ratio == o.ratio && state == o.state && style == o.style &&
             palette == o.palette && font == o.font && direction == o.direction;
    }
  };
  Key key_;
  QImage picture_;
  int picturesDrawn_ = 0;
};
