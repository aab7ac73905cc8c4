#pragma once

// One page of the gallery: up to columns x rows views in a grid that grows
// from one cell to five columns as views arrive and is re-packed, row by
// row in list order, when views leave. The page only places what it is
// given: the views stay children of the page's parent (the video page)
// and are placed over the page, shown and hidden with it.

#include <QList>
#include <QString>
#include <QWidget>

#include "room/video/c_video_list.h"

class CVideoView;
class QGridLayout;
class QMoveEvent;
class QShowEvent;
class QVBoxLayout;

class Clayoutpage : public QWidget {
  Q_OBJECT
 public:
  explicit Clayoutpage(QWidget* parent);
  ~Clayoutpage() override;

  void addView(CVideoView* view);
  bool isFull() const;
  bool isEmpty() const { return m_views.isEmpty(); }
  bool contains(CVideoView* view) const { return m_views.contains(view); }
  CVideoView* findUserView(const QString& userId) const;
  CVideoView* removeView(const QString& deviceId);
  CVideoView* removeView(const QString& deviceId, const QString& userId);
  void removeUserViews(const QString& userId, QList<CVideoView*>& removed);
  void clearViews();
  bool changeDeviceId(const QString& oldId, const QString& newId);
  CVideoView* takeLastView();
  void reflowSingle();
  void viewCell(CVideoView* view, int& row, int& column) const;

  // For swapping views between pages: |incoming| takes |outgoing|'s cell,
  // and its place in the list is at the end.
  void replaceView(CVideoView* outgoing, CVideoView* incoming, int row, int column);
  // Puts a view of this page into a cell (the list stays as it is).
  void placeInCell(CVideoView* view, int row, int column);

  // An emptied page made as good as new, for the gallery to use again
  // instead of building another: false (nothing changed) while it holds
  // anything.
  bool makeFresh();

  // The page's views are shown and hidden with it.
  void setVisible(bool visible) override;

  int count() const { return m_views.count(); }
  int capacity() const { return m_columns * m_rows; }
  QList<CVideoView*> views() const { return m_views.views(); }

 Q_SIGNALS:
  void doubleClick(CVideoView* view);
  void rightClick(CVideoView* view);

 public Q_SLOTS:
  void slot_rightClick(CVideoView* view);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Puts |view| into the grid's cell; it stays its parent's child.
  void putInCell(CVideoView* view, int row, int column);
  // The index of |view|'s cell in the grid, or -1.
  int cellOf(CVideoView* view) const;
  // Takes |view|'s cell out of the grid.
  void dropCell(CVideoView* view);
  // Lets go of a view out of the grid: hidden, and no longer reported
  // here (its right clicks stay connected and are filtered at click time).
  void release(CVideoView* view);
  // Puts the page, and its native window when it has one, under the
  // views it places (its siblings).
  void lowerUnderViews();
  // Shows |view| over the page when the page is shown, else hides it.
  void showView(CVideoView* view);
  void repack(int from, int to, int columns);
  void reflowFrom(int from);
  void handBack(CVideoView* view);
  void readGallerySize();

  QVBoxLayout* m_vLayout;
  QGridLayout* m_grid;
  QWidget* m_bottom;
  CVideoList m_views;
  int m_columnsInUse = 0;
  QWidget* m_parent;
  int m_lastRow = -1;
  int m_lastColumn = -1;
  int m_columns = 3;
  int m_rows = 3;
};
