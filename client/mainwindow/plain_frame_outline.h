#pragma once

// Draws a frame's outline as four filled strips when its style draws it
// as a plain ring of one colour (the light styles' panel frames do),
// instead of stroking it through the style on every paint: stroking a
// window-sized rectangle costs more than the rest of what the window
// paints at its first show. The strips are the very pixels the style
// would draw; a frame whose style draws anything else (shades, rounded
// corners, a style sheet's border of its own) is left to the style.

#include <QObject>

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

  QFrame* frame_;
  qint64 paletteKey_ = -1;
  const void* style_ = nullptr;
  int look_ = -1;
  int width_ = -1;
  QRgb colour_ = 0;
};
