/*
 * Does the avatar editor's arithmetic on plain sizes, without a widget. fitToViewport gives the
 * base size, zoomedSize scales it for display, and headCropRect goes the other way, from the
 * viewport back to picture pixels. The crop matches the display only if both get the same base and
 * scale.
 */
#include "settings/head_crop.h"

#include <cmath>

QSize fitToViewport(const QSize& picture, const QSize& viewport) {
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0)
    return QSize(0, 0);
  if (w > h)
    return QSize(int(float(w) / float(h) * float(viewport.height())),
                 viewport.height());
  if (w == h)
    return viewport;
  return QSize(viewport.width(),
               int(float(h) / float(w) * float(viewport.width())));
}

float zoomScale(int level) {
  return 1.0f + 0.2f * float(level - kMinZoomLevel);
}

QSize zoomedSize(const QSize& base, float scale) {
  return QSize(int(std::lround(float(base.width()) * scale)),
               int(std::lround(float(base.height()) * scale)));
}

QRect headCropRect(const QSize& picture,
                   const QSize& base,
                   const QSize& viewport,
                   const QPoint& scroll,
                   float scale) {
  // Without a picture there is nothing to divide by.
  if (picture.isEmpty() || base.isEmpty() || !(scale > 0.0f))
    return QRect();
  const float bw = float(base.width()), bh = float(base.height());
  const float pw = float(picture.width()), ph = float(picture.height());
  // Dividing by the scale gives base units, and picture over base gives picture pixels. A viewport
  // 260 wide at scale 3, with base width 520 and picture width 800, is 86.67 base units or 133.3
  // pixels, truncated to 133.
  const float cropWidth = (float(viewport.width()) / scale) / bw * pw;
  const float cropHeight = (float(viewport.height()) / scale) / bh * ph;
  float x = (float(scroll.x()) / scale) / bw * pw;
  float y = (float(scroll.y()) / scale) / bh * ph;
  if (x < 0)
    x = 0;
  if (y < 0)
    y = 0;
  // Values that overflow an int lie outside the picture anyway.
  auto toInt = [](float v) { return v >= 2147483520.0f ? 2147483520 : int(v); };
  const QRect cut(toInt(x), toInt(y), toInt(cropWidth), toInt(cropHeight));
  return cut.intersected(QRect(QPoint(0, 0), picture));
}
