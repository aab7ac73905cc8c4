#include "room/video/clayoutpage.h"

#include <QDebug>
#include <QGridLayout>
#include <QMoveEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWindow>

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

// A view's cell. The views stay children of the page's parent all their
// life (a parent change re-resolves fonts, palettes and styles through
// every label of a view, which made moving views between pages costly):
// the grid works in the page's coordinates and the cell places its view
// by the page's position in their common parent. A view in a cell keeps
// its place whether shown or not, as the page shows and hides its views
// with itself; one deleted or taken elsewhere meanwhile is left alone.
class PageCell : public QWidgetItemV2 {
 public:
  PageCell(QWidget* page, QWidget* view)
      : QWidgetItemV2(view), m_page(page), m_view(view) {}

  QWidget* widget() override { return m_view.data(); }
  bool isEmpty() const override {
    QWidget* v = placed();
    return !v || v->isWindow();
  }
  QSize sizeHint() const override {
    return placed() ? QWidgetItemV2::sizeHint() : QSize(0, 0);
  }
  QSize minimumSize() const override {
    return placed() ? QWidgetItemV2::minimumSize() : QSize(0, 0);
  }
  QSize maximumSize() const override {
    return placed() ? QWidgetItemV2::maximumSize() : QSize(0, 0);
  }
  Qt::Orientations expandingDirections() const override {
    return placed() ? QWidgetItem::expandingDirections() : Qt::Orientations();
  }
  bool hasHeightForWidth() const override {
    return placed() && QWidgetItem::hasHeightForWidth();
  }
  int heightForWidth(int w) const override {
    return placed() ? QWidgetItemV2::heightForWidth(w) : -1;
  }
  QSizePolicy::ControlTypes controlTypes() const override {
    return placed() ? QWidgetItem::controlTypes() : QSizePolicy::DefaultType;
  }
  void setGeometry(const QRect& rect) override {
    m_cell = rect;
    if (placed())
      QWidgetItem::setGeometry(rect.translated(m_page->pos()));
  }
  QRect geometry() const override {
    return placed() ? QWidgetItem::geometry().translated(-m_page->pos())
                    : m_cell;
  }
  // Places the view again where the grid last put it (the page moved).
  void replace() {
    if (m_cell.isValid())
      setGeometry(m_cell);
  }

 private:
  QWidget* placed() const {
    QWidget* v = m_view.data();
    return v && v->parentWidget() == m_page->parentWidget() ? v : nullptr;
  }

  QWidget* m_page;
  QPointer<QWidget> m_view;
  QRect m_cell;
};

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
  // Under the views it places, which are its siblings.
  lower();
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
  // Only those still alive: the video page may be going down itself.
  for (int i = m_grid->count() - 1; i >= 0; --i) {
    QLayoutItem* cell = m_grid->itemAt(i);
    if (CVideoView* view = qobject_cast<CVideoView*>(cell->widget()))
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
    putInCell(view, row, column);
    m_lastRow = row;
    m_lastColumn = column;
  }
  showView(view);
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

int Clayoutpage::cellOf(CVideoView* view) const {
  for (int i = 0, n = m_grid->count(); i < n; ++i) {
    if (m_grid->itemAt(i)->widget() == view)
      return i;
  }
  return -1;
}

void Clayoutpage::dropCell(CVideoView* view) {
  const int at = cellOf(view);
  if (at >= 0)
    delete m_grid->takeAt(at);
}

void Clayoutpage::release(CVideoView* view) {
  view->hide();
}

void Clayoutpage::handBack(CVideoView* view) {
  dropCell(view);
  release(view);
}

void Clayoutpage::putInCell(CVideoView* view, int row, int column) {
  // A view from elsewhere (none of the video page's) joins the page's
  // parent once; from then on it only moves.
  if (view->parentWidget() != m_parent)
    view->setParent(m_parent);
  m_grid->addItem(new PageCell(this, view), row, column);
}

void Clayoutpage::showView(CVideoView* view) {
  const bool shown = !isHidden();
  if (view->isHidden() == shown)
    view->setVisible(shown);
}

void Clayoutpage::setVisible(bool visible) {
  // Qt lays a widget out as it shows it, also one whose parent is hidden
  // and that nobody sees: such a page lays out when its parent shows.
  const bool unseen = visible && parentWidget() && !parentWidget()->isVisible();
  if (unseen)
    m_vLayout->setEnabled(false);
  QWidget::setVisible(visible);
  if (unseen)
    m_vLayout->setEnabled(true);
  for (CVideoView* view : m_views.views())
    showView(view);
}

void Clayoutpage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  lowerUnderViews();
}

bool Clayoutpage::event(QEvent* event) {
  const bool done = QWidget::event(event);
  if (event->type() == QEvent::WinIdChange)
    lowerUnderViews();
  return done;
}

void Clayoutpage::lowerUnderViews() {
  // A native page made after its views' render windows would cover them.
  // lower() alone leaves a page that already comes first among its
  // siblings as it is, native window included.
  lower();
  if (QWindow* window = windowHandle())
    window->lower();
}

void Clayoutpage::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  for (int i = 0; i < m_grid->count(); ++i) {
    if (auto* cell = dynamic_cast<PageCell*>(m_grid->itemAt(i)))
      cell->replace();
  }
}

CVideoView* Clayoutpage::removeView(const QString& deviceId) {
  int counter = 0;
  CVideoView* view = m_views.takeByDeviceId(deviceId, &counter);
  if (!view)
    return nullptr;
  dropCell(view);
  reflowFrom(1);
  release(view);
  return view;
}

CVideoView* Clayoutpage::removeView(const QString& deviceId,
                                    const QString& userId) {
  int counter = 0;
  CVideoView* view = m_views.takeDuplicate(deviceId, userId, &counter, nullptr);
  if (!view)
    return nullptr;
  dropCell(view);
  reflowFrom(1);
  release(view);
  return view;
}

void Clayoutpage::removeUserViews(const QString& userId,
                                  QList<CVideoView*>& removed) {
  int counter = -1;
  QList<CVideoView*> taken;
  m_views.takeUserViews(userId, &taken, &counter);
  for (CVideoView* view : taken) {
    removed.append(view);
    dropCell(view);
    reflowFrom(qMax(counter, 0));
    release(view);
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
  // Out of this page's grid and signals: it is on its way to another page.
  dropCell(view);
  if (!m_views.isEmpty())
    reflowFrom(m_views.count() - 1);
  return view;
}

void Clayoutpage::reflowSingle() {
  if (m_views.count() == 1)
    reflowFrom(0);
}

void Clayoutpage::viewCell(CVideoView* view, int& row, int& column) const {
  const int at = cellOf(view);
  if (at < 0)
    return;
  int rowSpan = 0, columnSpan = 0;
  m_grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
}

void Clayoutpage::slot_rightClick(CVideoView* view) {
  // A view stays connected to every page it has been on (views move
  // between pages all the time): only the page it is on now reports it.
  if (view && m_views.contains(view))
    Q_EMIT rightClick(view);
}

void Clayoutpage::replaceView(CVideoView* outgoing,
                              CVideoView* incoming,
                              int row,
                              int column) {
  m_views.remove(outgoing);
  m_views.append(incoming);
  dropCell(outgoing);
  placeInCell(incoming, row, column);
  showView(incoming);
  connect(incoming, &CVideoView::rightClick, this,
          &Clayoutpage::slot_rightClick, Qt::UniqueConnection);
}

void Clayoutpage::placeInCell(CVideoView* view, int row, int column) {
  const int at = cellOf(view);
  if (at < 0) {
    putInCell(view, row, column);
    return;
  }
  // Most views of a re-pack keep their cell; one that moves keeps its item.
  int r = -1, c = -1, rowSpan = 0, columnSpan = 0;
  m_grid->getItemPosition(at, &r, &c, &rowSpan, &columnSpan);
  if (r == row && c == column)
    return;
  m_grid->addItem(m_grid->takeAt(at), row, column);
}
