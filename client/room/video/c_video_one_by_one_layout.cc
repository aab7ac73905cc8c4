/*
 * Spreads video views over the pages of a GalleryStack and turns between them. Views enter through
 * addVideo, which fills the last page or opens a new one, and leave through the removal methods,
 * which call refill to close the gap and then show the last page if one went. initLayout must run
 * before views are added, and clearVideos drops the stack again. In between, pageCount and
 * currentIndex answer 0 and -1 without a stack, so loops over the pages need no check of their
 * own.
 */
#include "room/video/c_video_one_by_one_layout.h"

#include <QMutexLocker>

#include "room/faces/room_window_face.h"
#include "room/video/c_video_view.h"
#include "room/video/clayoutpage.h"
#include "room/video/gallery_stack.h"

namespace {

// Emptied pages kept for the next ones: a meeting's gallery grows and
// shrinks by a page at a time, and a page is costly to build.
constexpr int kSparePages = 4;

}  // namespace

CVideoOneByOneLayout::CVideoOneByOneLayout(QWidget* parent,
                                           RoomWindowFace* roomWnd)
    : QObject(nullptr), m_parent(parent), m_roomWnd(roomWnd) {}

CVideoOneByOneLayout::~CVideoOneByOneLayout() {
  // Spares that the video page has not taken down with itself.
  for (const QPointer<Clayoutpage>& spare : m_spare)
    delete spare.data();
}

int CVideoOneByOneLayout::pageCount() const {
  return m_pages ? m_pages->count() : 0;
}

// Null for an index outside the stack as well as without a stack. Loops bounded by pageCount may
// use the result unchecked.
Clayoutpage* CVideoOneByOneLayout::page(int index) const {
  return m_pages ? qobject_cast<Clayoutpage*>(m_pages->widget(index)) : nullptr;
}

int CVideoOneByOneLayout::currentIndex() const {
  return m_pages ? m_pages->currentIndex() : -1;
}

QWidget* CVideoOneByOneLayout::currentPage() const {
  return m_pages ? m_pages->currentWidget() : nullptr;
}

QLayout* CVideoOneByOneLayout::getLayout() {
  return m_pages;
}

// Takes spares from the back of the list until one fits: it must still belong to m_parent and
// accept makeFresh, otherwise it is deleted and the next is tried. Only a newly built page is
// connected here, because a spare keeps its connections from its first use and a second connect
// would deliver its clicks twice.
Clayoutpage* CVideoOneByOneLayout::newPage() {
  Clayoutpage* p = nullptr;
  while (!p && !m_spare.isEmpty()) {
    // Null when the video page went and took it along.
    p = m_spare.takeLast().data();
    if (p && (p->parentWidget() != m_parent || !p->makeFresh())) {
      delete p;
      p = nullptr;
    }
  }
  if (!p) {
    p = new Clayoutpage(m_parent);
    connect(p, &Clayoutpage::doubleClick, this,
            qOverload<CVideoView*>(&CVideoOneByOneLayout::onVideoSelected));
    connect(p, &Clayoutpage::rightClick, this,
            &CVideoOneByOneLayout::onvideoRightClick);
  }
  m_pages->addWidget(p);
  return p;
}

// The page leaves the stack first, whatever happens to it afterwards. A page that still holds
// views is deleted and not stored, as is any page beyond kSparePages.
void CVideoOneByOneLayout::retirePage(Clayoutpage* p) {
  m_pages->removeWidget(p);
  if (m_spare.size() < kSparePages && p->isEmpty()) {
    p->hide();
    m_spare.append(p);
  } else {
    delete p;
  }
}

void CVideoOneByOneLayout::initLayout() {
  m_pages = new GalleryStack(m_parent);
  m_pages->setMargin(0);
  m_pages->setSpacing(0);
  newPage();
  m_selected = nullptr;
}

// With three pages and the first one current, c is 0 and n is 3, so the left button is hidden and
// the right one shown. Without a stack c is -1 and n is 0, which hides both.
void CVideoOneByOneLayout::setArrows() {
  if (!m_parent || !m_roomWnd)
    return;
  const int c = currentIndex();
  const int n = pageCount();
  m_roomWnd->setPageButtonsVisible(c - 1 >= 0, c + 1 <= n - 1);
  m_roomWnd->applyPageButtons();
}

void CVideoOneByOneLayout::addVideo(CVideoView* view) {
  if (!m_pages || !view)
    return;
  if (m_pages->count() == 0) {
    newPage()->addView(view);
    return;
  }
  // A view already on some page is not added again. Only the last page is tested for room
  // afterwards, since refill keeps the earlier ones full.
  for (int i = 0; i < m_pages->count(); ++i) {
    if (page(i)->contains(view))
      return;
  }
  Clayoutpage* last = page(m_pages->count() - 1);
  if (last->isFull()) {
    newPage()->addView(view);
    setArrows();
  } else {
    last->addView(view);
  }
}

void CVideoOneByOneLayout::addVideos(const QList<CVideoView*>& views) {
  for (CVideoView* view : views)
    addVideo(view);
  setArrows();
}

// Takes the last view of the last page for each removed one. With three pages, the last holding a
// single view, a removal on page 0 moves that view there, retires page 2 and makes page 1 the new
// lastPage. back_to_pre_page then shows page 1. The loop ends early when the page with the gap is
// itself last and empty.
void CVideoOneByOneLayout::refill(int pageIndex,
                                  Clayoutpage* lastPage,
                                  int removed) {
  bool deleted = false;
  Clayoutpage* here = page(pageIndex);
  for (int r = 0; r < removed; ++r) {
    if (pageIndex == pageCount() - 1 && here->isEmpty()) {
      retirePage(here);
      setArrows();
      deleted = true;
      break;
    }
    if (lastPage && lastPage != here) {
      if (CVideoView* moved = lastPage->takeLastView())
        here->addView(moved);
    } else if (lastPage == here && here->count() == 1) {
      here->reflowSingle();
    }
    if (lastPage && lastPage->isEmpty()) {
      retirePage(lastPage);
      setArrows();
      deleted = true;
      lastPage = pageCount() > 1 ? page(pageCount() - 1) : nullptr;
    }
  }
  if (deleted)
    back_to_pre_page();
}

CVideoView* CVideoOneByOneLayout::removeVideo(const QString& deviceId) {
  if (!m_pages)
    return nullptr;
  // Fetched before the removal, as refill expects. The removed view is returned to the caller and
  // not deleted here.
  Clayoutpage* last = pageCount() > 1 ? page(pageCount() - 1) : nullptr;
  for (int i = 0; i < pageCount(); ++i) {
    if (CVideoView* view = page(i)->removeView(deviceId)) {
      if (m_selected == view)
        m_selected = nullptr;
      refill(i, last, 1);
      return view;
    }
  }
  return nullptr;
}

CVideoView* CVideoOneByOneLayout::removeVideo(const QString& deviceId,
                                              const QString& userId) {
  if (!m_pages)
    return nullptr;
  Clayoutpage* last = pageCount() > 1 ? page(pageCount() - 1) : nullptr;
  for (int i = 0; i < pageCount(); ++i) {
    if (CVideoView* view = page(i)->removeView(deviceId, userId)) {
      if (m_selected == view)
        m_selected = nullptr;
      refill(i, last, 1);
      return view;
    }
  }
  return nullptr;
}

void CVideoOneByOneLayout::changeDeviceId(const QString& oldId,
                                          const QString& newId) {
  for (int i = 0; i < pageCount(); ++i) {
    if (page(i)->changeDeviceId(oldId, newId))
      return;
  }
}

void CVideoOneByOneLayout::removeUserVideos(const QString& userId,
                                            QList<CVideoView*>& out) {
  if (!m_pages)
    return;
  Clayoutpage* last = pageCount() > 1 ? page(pageCount() - 1) : nullptr;
  for (int i = 0; i < pageCount(); ++i) {
    QList<CVideoView*> removed;
    page(i)->removeUserViews(userId, removed);
    if (removed.isEmpty())
      continue;
    if (removed.contains(m_selected))
      m_selected = nullptr;
    out += removed;
    refill(i, last, removed.size());
    return;
  }
}

void CVideoOneByOneLayout::clearVideos(bool) {
  if (!m_pages)
    return;
  const int n = m_pages->count();
  // Emptied before they are retired, because retirePage keeps only empty pages as spares.
  for (int i = 0; i < n; ++i)
    page(i)->clearViews();
  // The pages behind the shown one first: taking out the shown page turns
  // to another, which costs a pass over every widget of the video page.
  Clayoutpage* shown = qobject_cast<Clayoutpage*>(currentPage());
  for (int i = n - 1; i >= 0; --i) {
    if (page(i) != shown)
      retirePage(page(i));
  }
  if (shown)
    retirePage(shown);
  m_selected = nullptr;
  // The video page deletes the stack with its layout.
  m_pages = nullptr;
}

void CVideoOneByOneLayout::onVideoSelected(CVideoView* view, int status) {
  if (status == VIDEO_STATUS_LECTURER)
    onVideoSelected(view);
}

void CVideoOneByOneLayout::onVideoSelected(CVideoView* selected) {
  if (selected)
    m_selected = selected;
}

void CVideoOneByOneLayout::onvideoRightClick(CVideoView* selected) {
  Q_EMIT videoRightClick(selected);
}

CVideoView* CVideoOneByOneLayout::selectUserVideo(const QString& userId,
                                                  int status) {
  for (int i = 0; i < pageCount(); ++i) {
    if (CVideoView* view = page(i)->findUserView(userId)) {
      onVideoSelected(view, status);
      return view;
    }
  }
  return nullptr;
}

void CVideoOneByOneLayout::slot_right_page() {
  if (!m_pages)
    return;
  const int c = m_pages->currentIndex();
  if (c + 1 <= m_pages->count() - 1)
    m_pages->setCurrentIndex(c + 1);
  setArrows();
  // Emitted only when the index really changed, so a click on the last page starts no camera
  // update.
  if (m_pages->currentIndex() != c)
    Q_EMIT pageTurned();
}

void CVideoOneByOneLayout::slot_left_page() {
  if (!m_pages)
    return;
  const int c = m_pages->currentIndex();
  if (c - 1 >= 0)
    m_pages->setCurrentIndex(c - 1);
  setArrows();
  if (m_pages->currentIndex() != c)
    Q_EMIT pageTurned();
}

// Goes to the last page, not to the one before the current. It emits no pageTurned, which is kept
// for turns made through the two page slots.
void CVideoOneByOneLayout::back_to_pre_page() {
  if (m_pages && m_pages->count() > 0)
    m_pages->setCurrentIndex(m_pages->count() - 1);
  setArrows();
}

void CVideoOneByOneLayout::next_page() {
  slot_right_page();
}

void CVideoOneByOneLayout::per_page() {
  slot_left_page();
}

void CVideoOneByOneLayout::swapVideos(CVideoView* a, CVideoView* b) {
  if (!a || !b || !m_pages)
    return;
  QMutexLocker lock(&m_mutex);
  Clayoutpage* pageA = nullptr;
  Clayoutpage* pageB = nullptr;
  for (int i = 0; i < pageCount(); ++i) {
    if (!pageA && page(i)->contains(a))
      pageA = page(i);
    if (!pageB && page(i)->contains(b))
      pageB = page(i);
  }
  if (!pageA || !pageB)
    return;
  // Both cells are read before either view moves, because the first placement would change what
  // the second lookup finds.
  int rowA = -1, colA = -1, rowB = -1, colB = -1;
  pageA->viewCell(a, rowA, colA);
  pageB->viewCell(b, rowB, colB);
  if (rowA < 0 || rowB < 0)
    return;
  if (pageA != pageB) {
    pageA->replaceView(a, b, rowA, colA);
    pageB->replaceView(b, a, rowB, colB);
  } else {
    pageA->placeInCell(a, rowB, colB);
    pageA->placeInCell(b, rowA, colA);
  }
}
