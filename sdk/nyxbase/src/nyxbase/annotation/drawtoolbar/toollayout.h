#pragma once

// The grid of a tool window: where each item's cell lies, and whether a
// fixed grid has room for one more.

#include <stdint.h>

#include <map>
#include <utility>

#include "src/nyxbase/annotation/annotationtypes.h"

namespace rtcimp {

class ToolLayout {
 public:
  void setMargins(int left, int top, int right, int bottom);
  void setGrid(int rows, int columns);
  void setItemSize(int width, int height);
  void setSpacing(int spacing) { spacing_ = spacing; }
  void setOrigin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
  }

  // Takes the next cell for |id|: false when the grid is not set or a
  // fixed grid is full.
  bool place(int id, tagRect* cell);
  // The cell recorded for |id|; false when it was never placed.
  bool cellRect(int id, tagRect* cell) const;
  // The area of margins and cells for at least the grid's rows and
  // columns (and as many as are placed).
  tagRect gridRect() const;
  // Back to no placed items (the grid setting stays).
  void reset();

 private:
  tagRect GridFor(int rows, int columns) const;
  tagRect Cell(int row, int column) const;

  int mode_ = 0;  // 0 unset, 1 fixed, 2 one growing row, 3 one growing column
  int rows_ = 0;
  int columns_ = 0;
  int margin_left_ = 0, margin_top_ = 0, margin_right_ = 0, margin_bottom_ = 0;
  int item_width_ = 0, item_height_ = 0;
  int spacing_ = 0;
  int origin_x_ = 0, origin_y_ = 0;
  int next_row_ = 0, next_column_ = 0;
  int last_row_ = -1, last_column_ = -1;
  std::map<int, std::pair<int, int>> cells_;
};

}  // namespace rtcimp
