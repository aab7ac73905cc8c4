#include "mainwindow/plain_frame_outline.h"

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The option QFrame paints its frame with, for |rect|.
QStyleOptionFrame frameOption(const QFrame* frame, const QRect& rect) {
  QStyleOptionFrame option;
  option.initFrom(frame);
  option.rect = rect;
  option.frameShape = static_cast<QFrame::Shape>(frame->frameShape());
  option.lineWidth = frame->lineWidth();
  option.midLineWidth = frame->midLineWidth();
  if (frame->frameShadow() == QFrame::Sunken)
    option.state |= QStyle::State_Sunken;
  else if (frame->frameShadow() == QFrame::Raised)
    option.state |= QStyle::State_Raised;
  return option;
}

}  // namespace

PlainFrameOutline* PlainFrameOutline::install(QFrame* frame) {
  auto* outline = new PlainFrameOutline(frame);
  frame->installEventFilter(outline);
  return outline;
}

PlainFrameOutline::PlainFrameOutline(QFrame* frame) : QObject(frame), frame_(frame) {}

QRgb PlainFrameOutline::ringColour() {
  const int width = frame_->frameWidth();
  const int look = frame_->frameStyle();
  const qint64 paletteKey = frame_->palette().cacheKey();
  const void* style = frame_->style();
  if (paletteKey == paletteKey_ && style == style_ && look == look_ && width == width_)
    return colour_;
  paletteKey_ = paletteKey;
  style_ = style;
  look_ = look;
  width_ = width;
  colour_ = 0;
  if (width <= 0)
    return colour_;
  // The style's frame drawn small: a ring |width| wide of one opaque
  // colour around an untouched middle is what the strips reproduce.
  const int side = 2 * width + 3;
  QImage sample(side, side, QImage::Format_ARGB32_Premultiplied);
  sample.fill(0);
  {
    QPainter painter(&sample);
    painter.setPen(frame_->palette().color(frame_->foregroundRole()));
    const QStyleOptionFrame option = frameOption(frame_, sample.rect());
    frame_->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, frame_);
  }
  const QRgb ring = sample.pixel(0, 0);
  if (qAlpha(ring) != 255)
    return colour_;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool inRing = x < width || y < width || x >= side - width || y >= side - width;
      if (sample.pixel(x, y) != (inRing ? ring : 0u))
        return colour_;
    }
  }
  colour_ = ring;
  return colour_;
}

const QImage& PlainFrameOutline::linePicture() {
  const QRect r = frame_->frameRect();
  const qreal ratio = frame_->devicePixelRatioF();
  const qint64 paletteKey = frame_->palette().cacheKey();
  const void* style = frame_->style();
  const int look = frame_->frameStyle();
  if (paletteKey == lineKey_.palette && style == lineKey_.style && look == lineKey_.look &&
      r.size() == lineKey_.size && ratio == lineKey_.ratio &&
      frame_->lineWidth() == lineKey_.lineWidth &&
      frame_->midLineWidth() == lineKey_.midLineWidth)
    return line_;
  lineKey_ = {paletteKey, style, look, r.size(), ratio, frame_->lineWidth(),
              frame_->midLineWidth()};
  line_ = QImage(r.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  line_.setDevicePixelRatio(ratio);
  line_.fill(0);
  QPainter painter(&line_);
  painter.setPen(frame_->palette().color(frame_->foregroundRole()));
  const QStyleOptionFrame option = frameOption(frame_, QRect(QPoint(), r.size()));
  frame_->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, frame_);
  return line_;
}

bool PlainFrameOutline::eventFilter(QObject* watched, QEvent* event) {
  if (watched != frame_ || event->type() != QEvent::Paint)
    return false;
  const QFrame::Shape shape = frame_->frameShape();
  if (shape == QFrame::HLine || shape == QFrame::VLine) {
    // A line is the same picture paint after paint: the style draws it
    // once, and each paint copies it.
    const QRect r = frame_->frameRect();
    if (r.isEmpty())
      return true;
    const QImage& picture = linePicture();
    QPainter painter(frame_);
    painter.setClipRect(r);
    painter.drawImage(r.topLeft(), picture);
    return true;
  }
  const QRgb colour = ringColour();
  if (!qAlpha(colour))
    return false;
  const QRect r = frame_->frameRect();
  const int w = width_;
  if (r.width() <= 2 * w || r.height() <= 2 * w)
    return false;
  QPainter painter(frame_);
  const QColor c = QColor::fromRgba(colour);
  const QRect strips[] = {
      QRect(r.left(), r.top(), r.width(), w),
      QRect(r.left(), r.bottom() - w + 1, r.width(), w),
      QRect(r.left(), r.top() + w, w, r.height() - 2 * w),
      QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w)};
  // Each strip is clipped to itself first: the paint's region is then cut
  // down to one rectangle, where a fill through the region of several
  // (the window's first paint gives one) makes the painter build a span
  // list for every line of the window.
  for (const QRect& strip : strips) {
    painter.setClipRect(strip);
    painter.fillRect(strip, c);
  }
  return true;
}
