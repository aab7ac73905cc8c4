/*
 * Sets up the grids of the three boxes and fills them with pictures or swatches. The constructors
 * fix the grid first, because a layout without one refuses items. Pictures wait for OnCreate, when
 * the notify window is known, and each OnCreate ends by hiding its window.
 */
#include "src/nyxbase/annotation/drawtoolbar/toolboxes.h"

#include "toolskin/toolskin.h"

namespace rtcimp {

namespace {

struct Swatch {
  int id;
  uint32_t rgb;
};

// By grid row, left to right.
const Swatch kSwatches[16] = {
    {2002, 0xFFFF00}, {2011, 0xFF4500}, {2004, 0xFF0000}, {2012, 0x8B4513},
    {2006, 0xFFC0CB}, {2013, 0xFF1493}, {2014, 0x8B008B}, {2009, 0x000000},
    {2015, 0x00BFFF}, {2007, 0x0000FF}, {2016, 0x00008B}, {2017, 0xA9A9A9},
    {2018, 0x7FFF00}, {2008, 0x00FF00}, {2019, 0x006400}, {2010, 0xFFFFFF},
};

// Placed row by row, five to a row, so 122 opens the second row and 123 the third.
const int kPens[15] = {110, 111, 112, 115, 118, 122, 120, 114,
                       117, 124, 123, 121, 113, 116, 119};

void Hide(ToolWindow* w) {
  nyx_os::HideWindow(w->hwnd());
}

}  // namespace

PenBox::PenBox() {
  setGrid(3, 5);
  setItemSize(35, 35);
  setSpacing(2);
  setMargins(5, 0, 5, 0);
  setBackgroundStyle(2);
}

int PenBox::OnCreate() {
  // A picture that fails to load still takes its cell, so the pens after it keep their positions.
  for (int id : kPens)
    addImageItem(notifyWindow(), id, toolskin::loadToolskinPng(id));
  Hide(this);
  return 0;
}

ColorBox::ColorBox() {
  setGrid(4, 4);
  setItemSize(30, 30);
  setSpacing(0);
  setMargins(5, 5, 5, 5);
  setBackgroundStyle(2);
  // Made before the box knows its notify window: the swatches report
  // nothing themselves; the box's press does.
  for (const Swatch& s : kSwatches)
    addColorItem(0, s.id, 0xFF000000u | s.rgb);
}

int ColorBox::OnCreate() {
  Hide(this);
  return 0;
}

uint32_t ColorBox::ColorOf(int id) {
  // For example, 2013 gives 0xFFFF1493.
  for (const Swatch& s : kSwatches) {
    if (s.id == id)
      return 0xFF000000u | s.rgb;
  }
  return 0xFF000000u;
}

HighlightBox::HighlightBox() {
  setGrid(1, 2);
  setItemSize(30, 30);
  setSpacing(0);
  setMargins(5, 5, 5, 5);
  setBackgroundStyle(2);
}

int HighlightBox::OnCreate() {
  for (int id : {2025, 2026})
    addImageItem(notifyWindow(), id, toolskin::loadToolskinPng(id));
  Hide(this);
  return 0;
}

}  // namespace rtcimp
