/*
 * Keeps an ordered list of view pointers behind a mutex, with searches that run from the front.
 * The take functions remove views and hand them to the caller, who decides what becomes of them.
 * The lock guards the list, not the views: a returned pointer is good only as long as the view's
 * owner keeps it. Null entries can be stored, so the searches skip them.
 */
#include "room/video/c_video_list.h"

#include <QDebug>
#include <QMutexLocker>

#include "room/video/c_video_view.h"

void CVideoList::append(CVideoView* view) {
  QMutexLocker lock(&m_mutex);
  m_views.append(view);
}

bool CVideoList::contains(CVideoView* view) const {
  QMutexLocker lock(&m_mutex);
  return m_views.contains(view);
}

int CVideoList::count() const {
  QMutexLocker lock(&m_mutex);
  return m_views.size();
}

bool CVideoList::isEmpty() const {
  QMutexLocker lock(&m_mutex);
  return m_views.isEmpty();
}

CVideoView* CVideoList::first() const {
  QMutexLocker lock(&m_mutex);
  return m_views.isEmpty() ? nullptr : m_views.first();
}

CVideoView* CVideoList::last() const {
  QMutexLocker lock(&m_mutex);
  return m_views.isEmpty() ? nullptr : m_views.last();
}

CVideoView* CVideoList::at(int i) const {
  QMutexLocker lock(&m_mutex);
  return i >= 0 && i < m_views.size() ? m_views.at(i) : nullptr;
}

// Returns a copy, so the caller can walk it without the lock; later changes to the list do not
// show in it.
QList<CVideoView*> CVideoList::views() const {
  QMutexLocker lock(&m_mutex);
  return m_views;
}

CVideoView* CVideoList::findByUserId(const QString& userId) const {
  QMutexLocker lock(&m_mutex);
  for (CVideoView* view : m_views) {
    if (view && view->getUserId() == userId)
      return view;
  }
  return nullptr;
}

CVideoView* CVideoList::takeByDeviceId(const QString& deviceId, int* counter) {
  QMutexLocker lock(&m_mutex);
  for (int i = 0; i < m_views.size(); ++i) {
    CVideoView* view = m_views.at(i);
    if (view && view->getDeviceId() == deviceId) {
      m_views.removeAt(i);
      // Added to, not set, so one counter can sum over several calls.
      if (counter)
        ++*counter;
      return view;
    }
  }
  return nullptr;
}

void CVideoList::takeUserViews(const QString& userId,
                               QList<CVideoView*>* out,
                               int* counter) {
  QMutexLocker lock(&m_mutex);
  for (int i = 0; i < m_views.size();) {
    CVideoView* view = m_views.at(i);
    if (view && view->getUserId() == userId) {
      // |i| stays put after a removal, because the next view has moved into this index.
      m_views.removeAt(i);
      if (out)
        out->append(view);
      if (counter)
        ++*counter;
    } else {
      ++i;
    }
  }
}

// A view of the device under another user is taken at once. Otherwise the whole list is walked and
// the last match goes only if the user has a second view: (cam, alice), (x, alice) gives up cam,
// while (cam, alice), (x, bob) keeps it.
CVideoView* CVideoList::takeDuplicate(const QString& deviceId,
                                      const QString& userId,
                                      int* counter,
                                      CVideoView** lastMatch) {
  QMutexLocker lock(&m_mutex);
  CVideoView* match = nullptr;
  int sameUser = 0;
  for (int i = 0; i < m_views.size(); ++i) {
    CVideoView* view = m_views.at(i);
    if (!view)
      continue;
    if (view->getDeviceId() == deviceId) {
      if (counter)
        ++*counter;
      match = view;
      if (view->getUserId() != userId) {
        m_views.removeAt(i);
        if (lastMatch)
          *lastMatch = view;
        return view;
      }
    }
    if (view->getUserId() == userId)
      ++sameUser;
  }
  if (lastMatch)
    *lastMatch = match;
  if (match && sameUser > 1) {
    m_views.removeOne(match);
    return match;
  }
  return nullptr;
}

void CVideoList::remove(CVideoView* view) {
  QMutexLocker lock(&m_mutex);
  m_views.removeOne(view);
}

void CVideoList::removeLast() {
  QMutexLocker lock(&m_mutex);
  if (!m_views.isEmpty())
    m_views.removeLast();
}

void CVideoList::moveTo(CVideoView* view, int index) {
  QMutexLocker lock(&m_mutex);
  // |index| is the place after the move, so the size itself is out of range: in a, b moving a to 1
  // gives b, a.
  if (!view || index < 0 || index >= m_views.size())
    return;
  const int from = m_views.indexOf(view);
  if (from >= 0)
    m_views.move(from, index);
}

bool CVideoList::changeDeviceId(const QString& oldId, const QString& newId) {
  QMutexLocker lock(&m_mutex);
  for (CVideoView* view : m_views) {
    if (view && view->getDeviceId() == oldId) {
      // Runs under the lock, so setDeviceId() must not lead back into this list.
      view->setDeviceId(newId);
      return true;
    }
  }
  return false;
}

void CVideoList::clear() {
  qDebug() << "ClearAllVideos";
  QMutexLocker lock(&m_mutex);
  qDebug() << "ClearAllVideos 1";
  m_views.clear();
  qDebug() << "ClearAllVideos 2";
}

void CVideoList::refreshVisibleViews() {
  // Works on a copy, so redrawing runs unlocked and may call back into the list.
  const QList<CVideoView*> all = views();
  for (CVideoView* view : all) {
    if (view && !view->isHidden())
      view->refreshRender();
  }
}
