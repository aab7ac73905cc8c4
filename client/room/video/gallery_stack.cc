/*
 * Keeps a list of page widgets as layout items and shows the one at m_index, which is -1 while
 * there is none. Adding, turning and taking out pages all go through setCurrentIndex when the
 * shown page has to change. Only the shown page is given geometry, while the size hints cover all
 * pages, so a turn does not change the space asked for.
 */
#include "room/video/gallery_stack.h"

#include <QApplication>
#include <QWidget>

#include "room/video/c_video_view.h"
#include "room/video/clayoutpage.h"

namespace {

// Whether |focus| is on |page|: in it, or in one of the views it places.
bool holdsFocus(QWidget* page, QWidget* focus) {
  if (!page || !focus)
    return false;
  if (page->isAncestorOf(focus))
    return true;
  // The placed views are siblings of the page, so the ancestor test above misses them.
  if (auto* cells = qobject_cast<Clayoutpage*>(page)) {
    for (CVideoView* view : cells->views()) {
      if (view == focus || view->isAncestorOf(focus))
        return true;
    }
  }
  return false;
}

}  // namespace

GalleryStack::GalleryStack(QWidget* parent) : QLayout(parent) {}

GalleryStack::~GalleryStack() {
  // Frees the layout items only; the page widgets belong to their parent.
  qDeleteAll(m_items);
}

void GalleryStack::addWidget(QWidget* w) {
  addChildWidget(w);
  m_items.append(new QWidgetItem(w));
  invalidate();
  if (m_index < 0) {
    setCurrentIndex(m_items.size() - 1);
  } else {
    w->hide();
    w->lower();
  }
}

void GalleryStack::addItem(QLayoutItem* item) {
  // Pages only: anything else would have no place to be shown.
  if (QWidget* w = item->widget()) {
    // The widget was read out first; addWidget wraps it in an item of its own.
    delete item;
    addWidget(w);
    return;
  }
  delete item;
}

QWidget* GalleryStack::widget(int index) const {
  QLayoutItem* item = itemAt(index);
  return item ? item->widget() : nullptr;
}

QLayoutItem* GalleryStack::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void GalleryStack::setCurrentIndex(int index) {
  QWidget* next = widget(index);
  QWidget* prev = currentWidget();
  if (!next || next == prev)
    return;
  // Asked before anything is hidden, since hiding a widget that has the focus moves the focus
  // elsewhere.
  const bool hadFocus = holdsFocus(prev, QApplication::focusWidget());
  m_index = index;
  // No raise: a page lies under the views it places (its siblings).
  next->show();
  if (hadFocus)
    next->setFocus();
  if (prev)
    prev->hide();
  // The new page got no geometry while hidden, so a layout pass has to size it.
  invalidate();
}

QLayoutItem* GalleryStack::takeAt(int index) {
  if (index < 0 || index >= m_items.size())
    return nullptr;
  QLayoutItem* item = m_items.takeAt(index);
  if (index == m_index) {
    // Without this, m_index would already point at the following page, and setCurrentIndex would
    // take it for the shown one and return early. Taking page 2 of 0 to 2 shows page 1; taking
    // page 0 shows the new page 0.
    m_index = -1;
    if (!m_items.isEmpty())
      setCurrentIndex(index == m_items.size() ? index - 1 : index);
  } else if (index < m_index) {
    // The shown page moved down one place in the list but stays the same page.
    --m_index;
  }
  invalidate();
  return item;
}

void GalleryStack::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (QLayoutItem* item = itemAt(m_index))
    item->setGeometry(contentsRect());
}

void GalleryStack::invalidate() {
  QLayout::invalidate();
  if (QWidget* shown = currentWidget()) {
    if (QLayout* cells = shown->layout())
      cells->invalidate();
  }
}

QSize GalleryStack::sizeHint() const {
  return largest([](const QWidget* w) { return w->sizeHint(); });
}

QSize GalleryStack::minimumSize() const {
  return largest([](const QWidget* w) { return w->minimumSizeHint(); });
}

QSize GalleryStack::largest(QSize (*hint)(const QWidget*)) const {
  QSize s(0, 0);
  for (QLayoutItem* item : m_items) {
    if (QWidget* w = item->widget())
      s = s.expandedTo(hint(w).expandedTo(w->minimumSize()));
  }
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}
