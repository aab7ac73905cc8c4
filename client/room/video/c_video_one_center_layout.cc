/*
 * Arranges a centre view, an optional alternate view and the thumbnail bar in one horizontal box.
 * Adding, removing and selecting are passed on to the bar, and the visibility helpers then show or
 * hide the parts by the number of views in it. initLayout builds the box and clearVideos(true)
 * deletes it, while the three widgets live on from one round to the next.
 */
#include "room/video/c_video_one_center_layout.h"

#include <QHBoxLayout>

#include "room/pages/made_later.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "shell/setting_manager.h"

CVideoOneCenterLayout::CVideoOneCenterLayout(QWidget* parent)
    : QObject(nullptr),
      m_bar(new CVideosBar(parent)),
      m_center(new CVideoView(parent, false)),
      m_parent(parent) {
  // The alternate view comes with the first shared screen
  // (alternateView).
  m_bar->show();
  m_center->hide();
  m_center->setCenterMode(true);
  m_bar->setCenterView(m_center);
}

CVideoOneCenterLayout::~CVideoOneCenterLayout() {
  delete m_box.data();
  delete m_bar.data();
  delete m_center.data();
  delete m_alternate.data();
}

QLayout* CVideoOneCenterLayout::getLayout() {
  return m_box;
}

void CVideoOneCenterLayout::initLayout() {
  // Built anew on each round. Qt accepts one layout per widget, so the previous box or gallery
  // stack must be gone from m_parent by now.
  m_box = new QHBoxLayout(m_parent);
  m_box->addWidget(m_center, 0);
  if (m_alternate)
    m_box->addWidget(m_alternate, 0);
  m_box->addWidget(m_bar, 0);
  m_center->hide();
  if (m_alternate)
    m_alternate->hide();
  m_bar->hide();
  m_center->setCenterMode(true);
  if (m_alternate)
    m_alternate->setCenterMode(true);
  m_box->setMargin(0);
  m_box->setSpacing(0);
}

// One view needs no thumbnails, so the bar stays hidden, as it does in AVC mode with any number.
// From two on the bar appears unless it floats. The alternate view stands in for the centre while
// it has video.
void CVideoOneCenterLayout::visibilityAfterAdding() {
  const int n = m_bar->views().count();
  CVideoView* shown =
      m_alternate && m_alternate->hasVideo() ? m_alternate.data() : m_center.data();
  if (n == 1 || CSettingManager::instance()->isAvcMode()) {
    m_bar->hide();
    shown->show();
  } else if (n >= 2) {
    shown->show();
    m_bar->setVisible(!m_bar->isFloatingMode());
  }
}

// Handles only the way down: with no view left the centre goes too, with one left just the bar.
void CVideoOneCenterLayout::visibilityAfterRemoving() {
  const int n = m_bar->views().count();
  if (n == 0) {
    m_bar->hide();
    m_center->hide();
  } else if (n == 1) {
    m_bar->hide();
  }
}

void CVideoOneCenterLayout::addVideo(CVideoView* view) {
  if (!view || view->getUserId().isEmpty())
    return;
  m_bar->addVideo(view);
  visibilityAfterAdding();
}

void CVideoOneCenterLayout::addVideos(const QList<CVideoView*>& views) {
  for (CVideoView* view : views)
    addVideo(view);
}

CVideoView* CVideoOneCenterLayout::removeVideo(const QString& deviceId) {
  CVideoView* view = m_bar->removeVideo(deviceId);
  // The bar must have dropped the view already, otherwise the default choice could fall on the one
  // being removed.
  if (m_center->getDeviceId() == deviceId)
    m_bar->selectDefaultCenter();
  visibilityAfterRemoving();
  return view;
}

CVideoView* CVideoOneCenterLayout::removeVideo(const QString& deviceId,
                                               const QString& userId) {
  CVideoView* view = m_bar->RemoveVideoByDuplicateId(deviceId, userId);
  if (view && m_center->getDeviceId() == deviceId)
    m_bar->selectDefaultCenter();
  visibilityAfterRemoving();
  return view;
}

void CVideoOneCenterLayout::changeDeviceId(const QString& oldId,
                                           const QString& newId) {
  if (m_center->getDeviceId() == oldId)
    m_center->setDeviceId(newId);
  m_bar->changeDeviceId(oldId, newId);
}

void CVideoOneCenterLayout::removeUserVideos(const QString& userId,
                                             QList<CVideoView*>& out) {
  m_bar->removeUserVideos(userId, &out);
  if (m_center->getUserId() == userId)
    m_bar->selectDefaultCenter();
  visibilityAfterRemoving();
}

// With false only the bar is emptied, and the box and the visibility stay as they are. With true
// the box goes too, and m_box turns null by itself as a QPointer, so a second call skips that
// block and initLayout can build a new one.
void CVideoOneCenterLayout::clearVideos(bool flag) {
  m_bar->clearVideos();
  if (!flag)
    return;
  m_bar->hide();
  m_center->hide();
  if (m_box) {
    m_center->clearModes();
    m_box->removeWidget(m_center);
    m_box->removeWidget(m_bar);
    delete m_box.data();
  }
}

CVideoView* CVideoOneCenterLayout::getCenterVideo() {
  return m_center;
}

void CVideoOneCenterLayout::onVideoSelected(CVideoView* view, int status) {
  m_bar->onVideoSelected(view, status);
}

void CVideoOneCenterLayout::showAlternateView(bool on) {
  if (on) {
    m_center->hide();
    alternateView()->show();
    m_alternate->update();
  } else {
    if (m_alternate)
      m_alternate->hide();
    m_center->show();
  }
}

CVideoView* CVideoOneCenterLayout::alternateView() const {
  if (!m_alternate && m_center)
    const_cast<CVideoOneCenterLayout*>(this)->makeAlternateView();
  return m_alternate;
}

// Without a box the view is only created, and initLayout inserts it later. The signal comes last,
// when the view is placed and in centre mode.
void CVideoOneCenterLayout::makeAlternateView() {
  m_alternate = new CVideoView(m_parent, true);
  if (m_box)
    m_box->insertWidget(m_box->indexOf(m_center) + 1, m_alternate, 0);
  m_alternate->hide();
  m_alternate->setCenterMode(true);
  // In the stack and among the tab stops right after the centre.
  made_later::placeAfter(m_alternate, m_center);
  Q_EMIT alternateViewMade(m_alternate);
}
