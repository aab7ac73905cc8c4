/*
 * Assigns items to grid cells in the order they are placed and works out cell and grid rectangles
 * on request. Only row and column are stored per id, so a later change of origin, margins or item
 * size moves the items already placed. A negative row or column count lets that direction grow.
 */
#include "src/nyxbase/annotation/drawtoolbar/toollayout.h"

#include <algorithm>

namespace rtcimp {

void ToolLayout::setMargins(int left, int top, int right, int bottom) {
  margin_left_ = left;
  margin_top_ = top;
  margin_right_ = right;
  margin_bottom_ = bottom;
}

void ToolLayout::setGrid(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The fill mode is worked out again at the next place call.
  mode_ = 0;
}

void ToolLayout::setItemSize(int width, int height) {
  item_width_ = width;
  item_height_ = height;
}

void ToolLayout::reset() {
  next_row_ = next_column_ = 0;
  last_row_ = last_column_ = -1;
  cells_.clear();
}

tagRect ToolLayout::GridFor(int rows, int columns) const {
  const int left = origin_x_, top = origin_y_;
  return tagRect(left, top,
                 left + margin_left_ + margin_right_ +
                     columns * (item_width_ + 2 * spacing_),
                 top + margin_top_ + margin_bottom_ +
                     rows * (item_height_ + 2 * spacing_));
}

tagRect ToolLayout::gridRect() const {
  // An open direction counts as one until items need more: with rows -1, columns 4 and six items
  // placed, the result is two rows.
  const int rows = std::max(rows_ < 0 ? 1 : rows_, last_row_ + 1);
  const int columns = std::max(columns_ < 0 ? 1 : columns_, last_column_ + 1);
  return GridFor(rows, columns);
}

// Spacing lies on both sides of an item. With origin 0, left margin 5, width 35 and spacing 2,
// column 1 starts at 5 + 39 + 2 = 46.
tagRect ToolLayout::Cell(int row, int column) const {
  const tagRect grid = gridRect();
  const int left =
      grid.left + margin_left_ + column * (item_width_ + 2 * spacing_) + spacing_;
  const int top =
      grid.top + margin_top_ + row * (item_height_ + 2 * spacing_) + spacing_;
  return tagRect(left, top, left + item_width_, top + item_height_);
}

bool ToolLayout::place(int id, tagRect* cell) {
  if (mode_ == 0) {
    // At least one direction must be fixed, and neither may be zero.
    if ((rows_ < 0 && columns_ < 0) || rows_ * columns_ == 0)
      return false;
    if (rows_ < 0)
      mode_ = 2;
    else if (columns_ < 0)
      mode_ = 3;
    else
      mode_ = 1;
  }
  const int row = next_row_, column = next_column_;
  switch (mode_) {
    case 1:
      // A 3 by 5 grid takes fifteen items; for the sixteenth the next row is 3, and it is refused
      // with nothing changed.
      if (row > rows_ - 1)
        return false;  // full
      [[fallthrough]];
    case 2:
      if (next_column_ < columns_ - 1) {
        ++next_column_;
      } else {
        next_column_ = 0;
        ++next_row_;
      }
      break;
    default:
      // With open columns the fill runs down first and starts a new column after the last row.
      if (next_row_ >= rows_ - 1) {
        next_row_ = 0;
        ++next_column_;
      } else {
        ++next_row_;
      }
      break;
  }
  last_row_ = std::max(last_row_, row);
  last_column_ = std::max(last_column_, column);
  cells_[id] = {row, column};
  if (cell)
    *cell = Cell(row, column);
  return true;
}

bool ToolLayout::cellRect(int id, tagRect* cell) const {
  auto it = cells_.find(id);
  if (it == cells_.end())
    return false;
  *cell = Cell(it->second.first, it->second.second);
  return true;
}

}  // namespace rtcimp
