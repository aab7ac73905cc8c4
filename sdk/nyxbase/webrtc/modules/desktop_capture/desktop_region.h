#pragma once

// A set of desktop pixels kept as horizontal bands ("rows"), each with a
// sorted list of spans. Rows never overlap; spans of a row neither overlap
// nor touch (touching spans are merged); two adjacent rows with equal spans
// are one row. That canonical form makes equal regions compare equal and
// lets the iterator hand out the fewest rectangles.

#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/desktop_capture/desktop_geometry.h"

namespace webrtc {

class DesktopRegion {
 public:
  struct RowSpan {
    RowSpan(int32_t left, int32_t right) : left(left), right(right) {}
    bool operator==(const RowSpan& other) const {
      return left == other.left && right == other.right;
    }
    int32_t left;
    int32_t right;
  };
  typedef std::vector<RowSpan> RowSpanSet;

  struct Row {
    Row(int32_t top, int32_t bottom) : top(top), bottom(bottom) {}
    int32_t top;
    int32_t bottom;
    RowSpanSet spans;
  };
  // Keyed by each row's bottom.
  typedef std::map<int32_t, Row*> Rows;

  // Walks the region as rectangles: each span of a row, extended down
  // through the following rows that continue it with the same span.
  class Iterator {
   public:
    explicit Iterator(const DesktopRegion& target);
    bool IsAtEnd() const;
    void Advance();
    const DesktopRect& rect() const { return rect_; }

   private:
    void UpdateCurrentRect();

    const DesktopRegion& region_;
    Rows::const_iterator row_;
    Rows::const_iterator previous_row_;
    RowSpanSet::const_iterator row_span_;
    DesktopRect rect_;
  };

  DesktopRegion();
  explicit DesktopRegion(const DesktopRect& rect);
  DesktopRegion(const DesktopRegion& other);
  DesktopRegion& operator=(const DesktopRegion& other);
  ~DesktopRegion();

  bool is_empty() const { return rows_.empty(); }
  bool Equals(const DesktopRegion& region) const;

  void Clear();
  void SetRect(const DesktopRect& rect);
  void AddRect(const DesktopRect& rect);
  void AddRegion(const DesktopRegion& region);
  // This region becomes the pixels that are in both |region1| and |region2|.
  void Intersect(const DesktopRegion& region1, const DesktopRegion& region2);
  void IntersectWith(const DesktopRegion& region);
  void IntersectWith(const DesktopRect& rect);
  void Translate(int32_t dx, int32_t dy);
  void Swap(DesktopRegion* region);

 private:
  static bool CompareSpanLeft(const RowSpan& r, int32_t value);
  static bool CompareSpanRight(int32_t value, const RowSpan& r);
  static void AddSpanToRow(Row* row, int32_t left, int32_t right);
  static bool IsSpanInRow(const Row& row, const RowSpan& span);
  static void IntersectRows(const RowSpanSet& set1, const RowSpanSet& set2,
                            RowSpanSet* output);
  // Joins |row| with the row above it when they touch and have equal spans.
  void MergeWithPrecedingRow(Rows::iterator row);

  Rows rows_;
};

}  // namespace webrtc
