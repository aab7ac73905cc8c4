#include "room/video/clayoutpage.h"

#include <QDebug>
#include <QGridLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "http/meeting_parsers.h"
#include "room/video/c_video_view.h"

namespace {

// The largest grid the column rules know.
constexpr int kMaxSide = 5;

int columnsForAdd(int k) {
  if (k == 0)
    return 1;
  if (k < 4)
    return 2;
  if (k < 9)
    return 3;
  if (k < 16)
    return 4;
  return 5;
}

int columnsForRemaining(int n) {
  if (n == 0)
    return 1;
  if (n <= 4)
    return 2;
  if (n <= 9)
    return 3;
  if (n <= 16)
    return 4;
  return 5;
}

}  // namespace

Clayoutpage::Clayoutpage(QWidget* parent) : QWidget(parent), m_parent(parent) {
  if (objectName().isEmpty())
    setObjectName("layout_page");
  resize(536, 366);
  setWindowTitle("Form");
  m_vLayout = new QVBoxLayout(this);
  m_vLayout->setObjectName("vLayout");
  m_vLayout->addItem(
      new QSpacerItem(20, 28, QSizePolicy::Minimum, QSizePolicy::Fixed));
  m_grid = new QGridLayout;
  m_grid->setObjectName("gridLayout");
  m_grid->setHorizontalSpacing(2);
  m_grid->setContentsMargins(2, 2, 2, 2);
  m_vLayout->addLayout(m_grid, 0);
  m_bottom = new QWidget(this);
  m_bottom->setObjectName("widget");
  m_bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_bottom->setMinimumSize(0, 60);
  m_bottom->setMaximumSize(QWIDGETSIZE_MAX, 60);
  m_vLayout->addWidget(m_bottom, 0);
  m_bottom->setAttribute(Qt::WA_TranslucentBackground);
  m_bottom->setFixedHeight(1);
  setMouseTracking(true);
  readGallerySize();
}

void Clayoutpage::readGallerySize() {
  // A gallery size from the meeting service; pages beyond 5 x 5 have no
  // column rule (and 36 or more gave a zero divisor), so they are clamped.
  m_rows = 3;
  m_columns = 3;
  const int side = galleryRows();
  if (side > 1) {
    m_rows = qMin(side, kMaxSide);
    m_columns = qMin(galleryColumns() > 1 ? galleryColumns() : side, kMaxSide);
  }
}

bool Clayoutpage::makeFresh() {
  if (!m_views.isEmpty() || m_grid->count() != 0)
    return false;
  m_columnsInUse = 0;
  m_lastRow = -1;
  m_lastColumn = -1;
  readGallerySize();
  return true;
}

Clayoutpage::~Clayoutpage() {
  qDebug() << "~Clayoutpage";
  // The views are the video page's: a page deleted while it still holds
  // some gives them back instead of taking them down as its children.
  for (CVideoView* view : m_views.views()) {
    if (view && view->parentWidget() == this)
      handBack(view);
  }
  m_views.clear();
  qDebug() << "~Clayoutpage e";
}

bool Clayoutpage::isFull() const {
  return m_views.count() >= m_columns * m_rows;
}

CVideoView* Clayoutpage::findUserView(const QString& userId) const {
  return m_views.findByUserId(userId);
}

void Clayoutpage::addView(CVideoView* view) {
  if (!view || view->getUserId().isEmpty() || m_views.contains(view) ||
      m_grid->count() > 25)
    return;
  const int k = m_grid->count();
  if (k >= kMaxSide * kMaxSide)
    return;
  m_views.append(view);
  const int columns = columnsForAdd(k);
  const int row = k / columns;
  const int column = k % columns;
  if (columns >= 3 && columns == m_columnsInUse + 1) {
    repack(columns - 1, m_views.count() - 1, columns);
  } else {
    m_grid->addWidget(view, row, column);
    m_lastRow = row;
    m_lastColumn = column;
  }
  view->show();
  m_columnsInUse = columns;
  connect(view, &CVideoView::rightClick, this, &Clayoutpage::slot_rightClick,
          Qt::UniqueConnection);
}

void Clayoutpage::repack(int from, int to, int columns) {
  to = qMin(to, m_views.count() - 1);
  if (from > to || columns <= 0)
    return;
  for (int i = from; i <= to; ++i) {
    CVideoView* view = m_views.at(i);
    if (view)
      placeInCell(view, i / columns, i % columns);
  }
}

void Clayoutpage::reflowFrom(int from) {
  const int n = m_views.count();
  if (n < from + 1)
    return;
  repack(from, n, columnsForRemaining(n));
}

void Clayoutpage::handBack(CVideoView* view) {
  m_grid->removeWidget(view);
  disconnect(view, &CVideoView::rightClick, this, &Clayoutpage::slot_rightClick);
  view->setParent(m_parent);
  view->hide();
}

CVideoView* Clayoutpage::removeView(const QString& deviceId) {
  int counter = 0;
  CVideoView* view = m_views.takeByDeviceId(deviceId, &counter);
  if (!view)
    return nullptr;
  m_grid->removeWidget(view);
  reflowFrom(1);
  handBack(view);
  return view;
}

CVideoView* Clayoutpage::removeView(const QString& deviceId,
                                    const QString& userId) {
  int counter = 0;
  CVideoView* view = m_views.takeDuplicate(deviceId, userId, &counter, nullptr);
  if (!view)
    return nullptr;
  m_grid->removeWidget(view);
  reflowFrom(1);
  handBack(view);
  return view;
}

void Clayoutpage::removeUserViews(const QString& userId,
                                  QList<CVideoView*>& removed) {
  int counter = -1;
  QList<CVideoView*> taken;
  m_views.takeUserViews(userId, &taken, &counter);
  for (CVideoView* view : taken) {
    removed.append(view);
    view->setParent(m_parent);
    m_grid->removeWidget(view);
    reflowFrom(qMax(counter, 0));
    disconnect(view, &CVideoView::rightClick, this,
               &Clayoutpage::slot_rightClick);
    view->hide();
  }
}

void Clayoutpage::clearViews() {
  if (!m_grid)
    return;
  // Every view goes, in list order: none needs a new cell on the way
  // (re-packing after each would move every view left, again and again).
  while (CVideoView* view = m_views.first()) {
    view->clearModes();
    m_views.remove(view);
    handBack(view);
  }
}

bool Clayoutpage::changeDeviceId(const QString& oldId, const QString& newId) {
  return m_views.changeDeviceId(oldId, newId);
}

CVideoView* Clayoutpage::takeLastView() {
  CVideoView* view = m_views.last();
  if (!view)
    return nullptr;
  m_views.removeLast();
  if (!m_views.isEmpty())
    reflowFrom(m_views.count() - 1);
  return view;
}

void Clayoutpage::reflowSingle() {
  if (m_views.count() == 1)
    reflowFrom(0);
}

void Clayoutpage::viewCell(CVideoView* view, int& row, int& column) const {
  for (int r = 0; r < m_grid->rowCount(); ++r) {
    for (int c = 0; c < m_grid->columnCount(); ++c) {
      QLayoutItem* item = m_grid->itemAtPosition(r, c);
      if (item && item->widget() == view) {
        row = r;
        column = c;
        return;
      }
    }
  }
}

void Clayoutpage::slot_rightClick(CVideoView* view) {
  Q_EMIT rightClick(view);
}

void Clayoutpage::replaceView(CVideoView* outgoing,
                              CVideoView* incoming,
                              int row,
                              int column) {
  m_views.remove(outgoing);
  m_views.append(incoming);
  m_grid->removeWidget(outgoing);
  disconnect(outgoing, &CVideoView::rightClick, this,
             &Clayoutpage::slot_rightClick);
  placeInCell(incoming, row, column);
  incoming->show();
  connect(incoming, &CVideoView::rightClick, this,
          &Clayoutpage::slot_rightClick, Qt::UniqueConnection);
}

void Clayoutpage::placeInCell(CVideoView* view, int row, int column) {
  // Most views of a re-pack keep their cell; taking them out and back in
  // would cost a full scan of the grid each.
  QLayoutItem* item = m_grid->itemAtPosition(row, column);
  if (item && item->widget() == view)
    return;
  m_grid->removeWidget(view);
  m_grid->addWidget(view, row, column);
}
