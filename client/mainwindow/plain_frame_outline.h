#pragma once

// Draws a frame's outline without asking the style on every paint:
// stroking a window-sized rectangle costs more than the rest of what the
// window paints at its first show.
// - A panel whose style draws a plain ring of one colour (the light
//   styles' panel frames do) is drawn as four filled strips; one whose
//   style draws anything else (shades, rounded corners, a style sheet's
//   border of its own) is left to the style.
// - A line (horizontal or vertical) is drawn by the style once into a
//   picture of its size, which each paint copies.
// Either way the pixels are the ones the style would draw.

#include <QImage>
#include <QObject>
#include <QSize>

class QFrame;

class PlainFrameOutline : public QObject {
 public:
  // Installs itself on |frame|, whose child it becomes.
  static PlainFrameOutline* install(QFrame* frame);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PlainFrameOutline(QFrame* frame);
  // The ring's colour (alpha 0: not a plain ring), asked of the style
  // again only when the style, palette or frame's look changed.
  QRgb ringColour();
  // The line as the style draws it at the frame's size, drawn again
  // only when the size or the look changed.
  const QImage& linePicture();

  QFrame* frame_;
  qint64 paletteKey_ = -1;
  const void* style_ = nullptr;
  int look_ = -1;
  int width_ = -1;
  QRgb colour_ = 0;
  struct LineKey {
    qint64 palette = -1;
    const void* style = nullptr;
    int look = -1;
    QSize size;
    qreal ratio = 0;
    int lineWidth = -1;
    int midLineWidth = -1;
  };
  LineKey lineKey_;
  QImage line_;
};
