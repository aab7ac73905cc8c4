#pragma once

// The gallery's pages over the video page's area, one shown at a time, as
// a QStackedLayout in its one-page mode shows them. A turn shows the new
// page and hides the old one and touches nothing else: QStackedLayout
// holds back updates across the whole video page at each turn, a pass
// over every view and all their labels, which made paging the gallery's
// main cost.

#include <QLayout>
#include <QList>

class GalleryStack : public QLayout {
 public:
  explicit GalleryStack(QWidget* parent);
  ~GalleryStack() override;

  // Appends |w|; the first page is shown, later ones stay hidden.
  void addWidget(QWidget* w);
  using QLayout::widget;
  QWidget* widget(int index) const;
  int currentIndex() const { return m_index; }
  QWidget* currentWidget() const { return widget(m_index); }
  // Shows page |index|; an index out of range changes nothing.
  void setCurrentIndex(int index);

  void addItem(QLayoutItem* item) override;
  int count() const override { return m_items.size(); }
  QLayoutItem* itemAt(int index) const override;
  // Taking out the shown page shows the one that takes its place (or the
  // one before it at the end). The widget taken out is left as it is: it
  // may be on its way out already.
  QLayoutItem* takeAt(int index) override;
  void setGeometry(const QRect& rect) override;
  // Also the shown page's layout: the views it places are the parent's
  // children, and what they ask of a layout comes here.
  void invalidate() override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  // The largest |hint| (at least the minimum size) of the pages, with the
  // margins.
  QSize largest(QSize (*hint)(const QWidget*)) const;

  QList<QLayoutItem*> m_items;
  int m_index = -1;
};
