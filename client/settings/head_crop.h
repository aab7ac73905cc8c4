#pragma once

// The avatar editor's arithmetic, in single precision as the editor shows
// it: the picture's base size fitted to the viewport (the shorter side
// fills it), the zoom levels 10 to 20 and their scales, and the part of
// the full picture the viewport shows.

#include <QPoint>
#include <QRect>
#include <QSize>

constexpr int kMinZoomLevel = 10;
constexpr int kMaxZoomLevel = 20;

// The shorter side fills |viewport|, the longer one overhangs it (results
// truncated); an empty picture fits nothing.
QSize fitToViewport(const QSize& picture, const QSize& viewport);
// 1.0 at level 10, 3.0 at level 20.
float zoomScale(int level);
// |base| times |scale|, each side rounded half away from zero.
QSize zoomedSize(const QSize& base, float scale);
// The rectangle of the full |picture| that the viewport shows at |scroll|
// (the scroll bars' values) and |scale|, truncated and kept inside the
// picture; empty when there is no picture or base.
QRect headCropRect(const QSize& picture,
                   const QSize& base,
                   const QSize& viewport,
                   const QPoint& scroll,
                   float scale);
