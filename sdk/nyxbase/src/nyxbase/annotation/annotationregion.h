#pragma once

// Membership of a pixel in the regions the hit tests use. A pixel belongs
// to a region when its centre (x + 0.5, y + 0.5) lies inside the shape;
// the right and bottom edges of a bounding box are not part of it.

#include <vector>

#include "src/nyxbase/annotation/annotationtypes.h"

namespace rtcimp {

// The ellipse inscribed in |box| (left, top inclusive; right, bottom not).
bool PointInEllipseRegion(const tagRect& box, const tagPoint& p);

// The polygon through |vertices| in order (even-odd rule).
bool PointInPolygonRegion(const std::vector<tagPoint>& vertices,
                          const tagPoint& p);

// The rhomb through the midpoints of the sides of |box|.
std::vector<tagPoint> RhombPoints(const tagRect& box);

// The seven-vertex block arrow pointing right inside the box of x, y,
// width, height.
std::vector<tagPoint> BlockArrowPoints(int32_t x,
                                       int32_t y,
                                       int32_t width,
                                       int32_t height);

}  // namespace rtcimp
