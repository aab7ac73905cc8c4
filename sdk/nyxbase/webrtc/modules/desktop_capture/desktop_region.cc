#include "webrtc/modules/desktop_capture/desktop_region.h"

#include <algorithm>

namespace webrtc {

DesktopRegion::Iterator::Iterator(const DesktopRegion& region)
    : region_(region),
      row_(region.rows_.begin()),
      previous_row_(region.rows_.end()) {
  if (!IsAtEnd()) {
    row_span_ = row_->second->spans.begin();
    UpdateCurrentRect();
  }
}

bool DesktopRegion::Iterator::IsAtEnd() const {
  return row_ == region_.rows_.end();
}

void DesktopRegion::Iterator::Advance() {
  while (true) {
    ++row_span_;
    if (row_span_ == row_->second->spans.end()) {
      previous_row_ = row_;
      ++row_;
      if (row_ != region_.rows_.end())
        row_span_ = row_->second->spans.begin();
    }
    if (IsAtEnd())
      return;
    // A span that the row above continues was already part of a rectangle
    // reported from there.
    if (previous_row_ != region_.rows_.end() &&
        previous_row_->second->bottom == row_->second->top &&
        IsSpanInRow(*previous_row_->second, *row_span_)) {
      continue;
    }
    break;
  }
  UpdateCurrentRect();
}

void DesktopRegion::Iterator::UpdateCurrentRect() {
  int32_t bottom;
  Rows::const_iterator bottom_row = row_;
  Rows::const_iterator previous;
  do {
    bottom = bottom_row->second->bottom;
    previous = bottom_row;
    ++bottom_row;
  } while (bottom_row != region_.rows_.end() &&
           previous->second->bottom == bottom_row->second->top &&
           IsSpanInRow(*bottom_row->second, *row_span_));
  rect_ = DesktopRect::MakeLTRB(row_span_->left, row_->second->top,
                                row_span_->right, bottom);
}

DesktopRegion::DesktopRegion() {}

DesktopRegion::DesktopRegion(const DesktopRect& rect) {
  AddRect(rect);
}

DesktopRegion::DesktopRegion(const DesktopRegion& other) {
  *this = other;
}

DesktopRegion& DesktopRegion::operator=(const DesktopRegion& other) {
  if (this == &other)
    return *this;
  Clear();
  for (const auto& entry : other.rows_)
    rows_.insert(rows_.end(), {entry.first, new Row(*entry.second)});
  return *this;
}

DesktopRegion::~DesktopRegion() {
  Clear();
}

bool DesktopRegion::Equals(const DesktopRegion& region) const {
  if (rows_.size() != region.rows_.size())
    return false;
  auto it1 = rows_.begin();
  auto it2 = region.rows_.begin();
  for (; it1 != rows_.end(); ++it1, ++it2) {
    if (it1->second->top != it2->second->top ||
        it1->second->bottom != it2->second->bottom ||
        it1->second->spans != it2->second->spans) {
      return false;
    }
  }
  return true;
}

void DesktopRegion::Clear() {
  for (auto& entry : rows_)
    delete entry.second;
  rows_.clear();
}

void DesktopRegion::SetRect(const DesktopRect& rect) {
  Clear();
  AddRect(rect);
}

void DesktopRegion::AddRect(const DesktopRect& rect) {
  if (rect.is_empty())
    return;

  int32_t top = rect.top();
  // The first row that ends below |top|.
  Rows::iterator row = rows_.upper_bound(top);
  while (top < rect.bottom()) {
    if (row == rows_.end() || top < row->second->top) {
      // A gap above the next row (or below the last one): a new row.
      int32_t bottom = rect.bottom();
      if (row != rows_.end() && row->second->top < bottom)
        bottom = row->second->top;
      row = rows_.insert(row, {bottom, new Row(top, bottom)});
    } else if (top > row->second->top) {
      // The row starts above the rectangle: split off its upper part.
      Row* upper = new Row(row->second->top, top);
      upper->spans = row->second->spans;
      rows_.insert(row, {top, upper});
      row->second->top = top;
    }

    if (rect.bottom() < row->second->bottom) {
      // The row goes on below the rectangle: split at its bottom and go on
      // with the upper part.
      Row* upper = new Row(row->second->top, rect.bottom());
      upper->spans = row->second->spans;
      row->second->top = rect.bottom();
      row = rows_.insert(row, {rect.bottom(), upper});
    }

    AddSpanToRow(row->second, rect.left(), rect.right());
    top = row->second->bottom;
    MergeWithPrecedingRow(row);
    ++row;
  }

  if (row != rows_.end())
    MergeWithPrecedingRow(row);
}

void DesktopRegion::AddRegion(const DesktopRegion& region) {
  for (Iterator it(region); !it.IsAtEnd(); it.Advance())
    AddRect(it.rect());
}

void DesktopRegion::Intersect(const DesktopRegion& region1,
                              const DesktopRegion& region2) {
  Clear();
  auto it1 = region1.rows_.begin();
  auto end1 = region1.rows_.end();
  auto it2 = region2.rows_.begin();
  auto end2 = region2.rows_.end();
  while (it1 != end1 && it2 != end2) {
    const Row* row1 = it1->second;
    const Row* row2 = it2->second;
    if (row1->bottom <= row2->top) {
      ++it1;
      continue;
    }
    if (row2->bottom <= row1->top) {
      ++it2;
      continue;
    }
    int32_t top = std::max(row1->top, row2->top);
    int32_t bottom = std::min(row1->bottom, row2->bottom);
    Row* row = new Row(top, bottom);
    IntersectRows(row1->spans, row2->spans, &row->spans);
    if (row->spans.empty()) {
      delete row;
    } else {
      Rows::iterator inserted = rows_.insert(rows_.end(), {bottom, row});
      MergeWithPrecedingRow(inserted);
    }
    if (row1->bottom == bottom)
      ++it1;
    if (row2->bottom == bottom)
      ++it2;
  }
}

void DesktopRegion::IntersectWith(const DesktopRegion& region) {
  DesktopRegion old_region;
  Swap(&old_region);
  Intersect(old_region, region);
}

void DesktopRegion::IntersectWith(const DesktopRect& rect) {
  DesktopRegion region;
  region.AddRect(rect);
  IntersectWith(region);
}

void DesktopRegion::Translate(int32_t dx, int32_t dy) {
  Rows new_rows;
  for (auto& entry : rows_) {
    Row* row = entry.second;
    row->top += dy;
    row->bottom += dy;
    if (dx != 0) {
      for (RowSpan& span : row->spans) {
        span.left += dx;
        span.right += dx;
      }
    }
    new_rows.insert(new_rows.end(), {row->bottom, row});
  }
  rows_.swap(new_rows);
}

void DesktopRegion::Swap(DesktopRegion* region) {
  rows_.swap(region->rows_);
}

bool DesktopRegion::CompareSpanLeft(const RowSpan& r, int32_t value) {
  return r.right < value;
}

bool DesktopRegion::CompareSpanRight(int32_t value, const RowSpan& r) {
  return value < r.left;
}

void DesktopRegion::AddSpanToRow(Row* row, int32_t left, int32_t right) {
  if (row->spans.empty() || left > row->spans.back().right) {
    row->spans.push_back(RowSpan(left, right));
    return;
  }
  // The first span that ends at or after |left|, and the first that starts
  // after |right|: everything between them touches the new span.
  RowSpanSet::iterator start = std::lower_bound(
      row->spans.begin(), row->spans.end(), left, CompareSpanLeft);
  RowSpanSet::iterator end = std::upper_bound(
      start, row->spans.end(), right, CompareSpanRight);
  if (start == end) {
    row->spans.insert(start, RowSpan(left, right));
    return;
  }
  int32_t new_left = std::min(left, start->left);
  int32_t new_right = std::max(right, (end - 1)->right);
  start->left = new_left;
  start->right = new_right;
  row->spans.erase(start + 1, end);
}

bool DesktopRegion::IsSpanInRow(const Row& row, const RowSpan& span) {
  RowSpanSet::const_iterator it = std::lower_bound(
      row.spans.begin(), row.spans.end(), span.left,
      [](const RowSpan& r, int32_t value) { return r.left < value; });
  return it != row.spans.end() && *it == span;
}

void DesktopRegion::IntersectRows(const RowSpanSet& set1,
                                  const RowSpanSet& set2,
                                  RowSpanSet* output) {
  auto it1 = set1.begin();
  auto it2 = set2.begin();
  while (it1 != set1.end() && it2 != set2.end()) {
    if (it1->right <= it2->left) {
      ++it1;
      continue;
    }
    if (it2->right <= it1->left) {
      ++it2;
      continue;
    }
    int32_t left = std::max(it1->left, it2->left);
    int32_t right = std::min(it1->right, it2->right);
    output->push_back(RowSpan(left, right));
    if (it1->right == right)
      ++it1;
    if (it2->right == right)
      ++it2;
  }
}

void DesktopRegion::MergeWithPrecedingRow(Rows::iterator row) {
  if (row == rows_.begin())
    return;
  Rows::iterator previous = row;
  --previous;
  if (previous->second->bottom == row->second->top &&
      previous->second->spans == row->second->spans) {
    row->second->top = previous->second->top;
    delete previous->second;
    rows_.erase(previous);
  }
}

}  // namespace webrtc
