/*
 * Shows a room's participants in a column of three small host views or in one floating host. The
 * source views stay in a list; a host view only copies a source's ids and name, and the
 * videoRendered signal announces the pair. Slot 0 is for the own view, slots 1 and 2 for others
 * outside the centre. Adding a view enters it in the candidate lists, choosing a centre refills a
 * slot, and removal frees and refills slots from those lists. Hosts are made on first need, so
 * code has to test for them or use the accessors.
 */
#include "room/video/c_videos_bar.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "room/pages/made_later.h"
#include "room/video/video_host_wgt.h"
#include "shell/setting_manager.h"

namespace {

bool avcMode() {
  return CSettingManager::instance()->isAvcMode();
}

// The user name of the media mixer's view, the one view AVC mode selects.
const char kMixerName[] = "nyx_media_mixer";

}  // namespace

CVideosBar::CVideosBar(QWidget* parent) : QWidget(parent) {
  m_outer = new QVBoxLayout;
  m_outer->setAlignment(Qt::AlignHCenter);
  m_outer->setSpacing(2);
  m_outer->setMargin(2);
  m_outer->setContentsMargins(0, 0, 0, 0);
  m_inner = new QVBoxLayout;
  m_inner->setAlignment(Qt::AlignHCenter);
  m_outer->insertLayout(0, m_inner);
  setLayout(m_outer);
  // The slots' hosts come with the first video (hosts).
  // The floating host comes with the floating mode (floatingHost).
  setMaximumWidth(m_maxWidth);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

CVideosBar::~CVideosBar() {
  // The floating host is a child of the bar's parent or, on the desktop, of nothing, so Qt does
  // not delete it with the bar.
  if (m_floatHost) {
    m_floatHost->close();
    delete m_floatHost;
  }
}

VideoHostWgt* const* CVideosBar::hosts() const {
  if (!hostsMade())
    const_cast<CVideosBar*>(this)->makeHosts();
  return m_hosts;
}

void CVideosBar::makeHosts() {
  for (VideoHostWgt*& host : m_hosts) {
    host = new VideoHostWgt(this, false);
    m_inner->addWidget(host);
  }
  // The hosts are the column's only children, so they stack as they were
  // made; their tab stops take the column's place in the window's chain,
  // before those of a floating host made already (which came after them).
  made_later::tabInPlace(this);
  if (m_floatHost)
    made_later::tabAfter(m_floatHost, this);
  if (isVisible()) {
    for (VideoHostWgt* host : m_hosts)
      host->show();
  }
}

VideoHostWgt* CVideosBar::floatingHost() const {
  if (!m_floatHost)
    const_cast<CVideosBar*>(this)->makeFloatingHost();
  return m_floatHost;
}

void CVideosBar::makeFloatingHost() {
  m_floatHost = new VideoHostWgt(parentWidget(), true);
  m_floatHost->hide();
  // Where a host made with the bar stands: right after the bar.
  made_later::placeAfter(m_floatHost, this);
  // Views added before the host existed wait in m_floatCandidates. As floatCandidates() returns
  // the host's list from here on, the waiting ones are handed over before the steps held for the
  // host are run.
  for (CVideoView* view : m_floatCandidates.views())
    m_floatHost->candidates().append(view);
  m_floatCandidates.clear();
  m_floatSteps.built(m_floatHost);
}

CVideoList& CVideosBar::floatCandidates() {
  return m_floatHost ? m_floatHost->candidates() : m_floatCandidates;
}

// A placeholder has an empty user id, so an empty userId matches free slots; a null view matches
// nobody.
bool CVideosBar::shows(const CVideoView* view, const QString& userId) {
  return view && view->getUserId() == userId;
}

// Copies who is shown, not the video: hasVideo is left alone here. The signal comes last, so
// receivers find the host view with the new ids already set.
void CVideosBar::showIn(CVideoView* hostView, CVideoView* source) {
  hostView->setPlaceholder(false);
  hostView->setUserId(source->getUserId());
  hostView->setDeviceId(source->getDeviceId());
  hostView->setDeviceIdText(source->deviceIdText());
  hostView->setLocal(source->isLocal());
  hostView->SetVideoText(source->getUserName());
  Q_EMIT videoRendered(hostView, source);
}

void CVideosBar::makePlaceholder(CVideoView* hostView) {
  hostView->setPlaceholder(true);
}

CVideoView* CVideosBar::firstOwnView() const {
  for (CVideoView* v : m_views.views()) {
    if (v->getUserId() == m_selfUserId)
      return v;
  }
  return nullptr;
}

void CVideosBar::attachView(CVideoView* view) {
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  view->setThumbnailMode(true);
  // The connection outlives releaseView, so without UniqueConnection a view removed and added
  // again would report each click twice.
  connect(view, &CVideoView::rightClick, this, &CVideosBar::onRightClicked,
          Qt::UniqueConnection);
  if (view->isLocal())
    m_views.moveTo(view, 0);
}

// Null means the view stays a candidate only. A local view gets slot 0 even when it is taken;
// others get the first free one of slots 1 and 2, so a third gets null. In floating mode the
// single host is the only choice for either kind.
CVideoView* CVideosBar::pickHost(CVideoView* view) {
  if (m_floating) {
    VideoHostWgt* floating = floatingHost();
    if (floating->view()->isPlaceholder()) {
      floating->show();
      return floating->view();
    }
    return nullptr;
  }
  VideoHostWgt* const* slots = hosts();
  if (view->isLocal())
    return slots[0]->view();
  for (int slot = 1; slot < 3; ++slot) {
    if (slots[slot]->view()->isPlaceholder())
      return slots[slot]->view();
  }
  return nullptr;
}

void CVideosBar::addVideo(CVideoView* view) {
  if (!view)
    return;
  if (!m_views.contains(view)) {
    hosts();
    m_views.append(view);
    attachView(view);
    CVideoView* target = pickHost(view);
    for (CVideoList* list : {&floatCandidates(), &m_hosts[1]->candidates(),
                             &m_hosts[2]->candidates()}) {
      if (!list->contains(view))
        list->append(view);
    }
    if (avcMode()) {
      if (view->getUserName() == kMixerName)
        onVideoSelected(view, 0);
      return;
    }
    if (target)
      showIn(target, view);
  }
  reorderVideo(view);
}

void CVideosBar::reorderVideo(CVideoView* view) {
  if (!m_views.contains(view))
    return;
  if (view->isLocal()) {
    m_views.moveTo(view, 0);
    return;
  }
  if (view->hasVideo()) {
    const QList<CVideoView*> all = m_views.views();
    // Position 0 is skipped as the own view's place. With own, A (video), B, C (video) and C being
    // placed, only A counts, so C goes to 1 + 1 = 2, ahead of B. The qMin keeps the index in the
    // list: a lone view that is not local would get 1 and goes to 0.
    int withVideo = 0;
    for (int i = 1; i < all.size(); ++i) {
      if (all[i] != view && all[i]->hasVideo())
        ++withVideo;
    }
    m_views.moveTo(view, qMin(1 + withVideo, all.size() - 1));
  } else {
    m_views.moveTo(view, m_views.count() - 1);
  }
}

CVideoView* CVideosBar::removeVideo(const QString& deviceId) {
  CVideoView* view = m_views.takeByDeviceId(deviceId, nullptr);
  if (view)
    releaseView(view);
  return view;
}

void CVideosBar::removeUserVideos(const QString& userId,
                                  QList<CVideoView*>* out) {
  QList<CVideoView*> taken;
  m_views.takeUserViews(userId, &taken, nullptr);
  // The user's views have left m_views by now, but later ones are still candidates. Releasing the
  // first may put the second into the freed slot; the second's own release clears it again.
  for (CVideoView* view : taken) {
    if (out)
      out->append(view);
    releaseView(view);
  }
}

CVideoView* CVideosBar::RemoveVideoByDuplicateId(const QString& id,
                                                 const QString& duplicateId) {
  if (id.isEmpty() || duplicateId.isEmpty()) {
    qDebug() << "CVideosBar::RemoveVideoByDuplicateId id/duplicateId is invalid";
    return nullptr;
  }
  CVideoView* lastMatch = nullptr;
  CVideoView* taken = m_views.takeDuplicate(id, duplicateId, nullptr, &lastMatch);
  if (taken) {
    releaseView(taken);
    return taken;
  }
  // Nothing was taken but a view matched: it stays listed, loses its video and so, unless local,
  // moves to the end. The caller gets null, as for no match.
  if (lastMatch) {
    lastMatch->setHasVideo(false);
    reorderVideo(lastMatch);
  }
  return nullptr;
}

void CVideosBar::changeDeviceId(const QString& oldId, const QString& newId) {
  m_views.changeDeviceId(oldId, newId);
}

void CVideosBar::clearVideos() {
  while (CVideoView* view = m_views.first()) {
    view->clearModes();
    // Each turn must shrink the list or the loop would not end, hence the removal by pointer when
    // the lookup returns nothing.
    if (!removeVideo(view->getDeviceId()))
      m_views.remove(view);  // a device id shared by an earlier view
  }
}

CVideoView* CVideosBar::selectVideo(const QString& userId, int status) {
  CVideoView* view = m_views.findByUserId(userId);
  if (!view) {
    qDebug() << "selectVide failed, didn't find the view;"
             << "_wnd_list size:" << m_views.count() << ",selectUid:" << userId
             << ",st:" << status;
    return nullptr;
  }
  view->setVideoStatus(status);
  onVideoSelected(view, status);
  update();
  return view;
}

void CVideosBar::onVideoSelected(CVideoView* item, int st) {
  if (!item)
    return;
  item->setSelected(true, false);
  if (!m_center || m_center != item) {
    // Read before makeCenter, which overwrites m_center. For a local view or in AVC mode
    // makeCenter leaves m_center alone, so selecting the same view again emits again.
    CVideoView* previous = m_center;
    makeCenter(item);
    Q_EMIT videoSelected(previous, item, st);
  }
}

void CVideosBar::onRightClicked(CVideoView* item) {
  if (item)
    Q_EMIT rightClicked(item);
}

void CVideosBar::selectDefaultCenter() {
  CVideoView* view = m_views.count() > 1 ? m_views.at(1) : m_views.at(0);
  if (!view)
    return;
  makeCenter(view);
  Q_EMIT videoSelected(nullptr, view, m_defaultStatus);
}

void CVideosBar::selectPeerOfTwo() {
  if (m_selfUserId.isEmpty() || avcMode() || m_views.count() != 2)
    return;
  CVideoView* first = m_views.at(0);
  CVideoView* peer = first->getUserId() == m_selfUserId ? m_views.at(1) : first;
  // Never the own view, whichever place it has.
  if (peer->getUserId() == m_selfUserId)
    return;
  onVideoSelected(peer, 0);
}

void CVideosBar::makeCenter(CVideoView* view) {
  if (!view)
    return;
  view->setSelected(true, false);
  if (view->isLocal() || avcMode())
    return;
  // The old centre is kept so that refillHost can swap it in: with C in the centre, A in slot 1
  // and B in slot 2, choosing A puts C into slot 1. A choice shown in neither slot refills slot 1.
  m_lastCenter = m_center;
  m_center = view;
  if (m_floating) {
    refillFloating();
    return;
  }
  const QString user = view->getUserId();
  hosts();
  CVideoView* one = m_hosts[1]->view();
  CVideoView* two = m_hosts[2]->view();
  if (shows(one, user))
    refillHost(m_hosts[1], two->getUserId());
  else if (shows(two, user))
    refillHost(m_hosts[2], one->getUserId());
  else
    refillHost(m_hosts[1], two->getUserId());
}

void CVideosBar::refillFloating() {
  CVideoView* hostView = floatingHost()->view();
  if (m_center && m_views.contains(m_center) &&
      !(m_layoutCenter && m_layoutCenter->isVisible())) {
    showIn(hostView, m_center);
    qDebug() << "updateF :"
             << "uid: " << m_center->getUserId()
             << "name : " << m_center->getUserName();
  } else if (CVideoView* own = firstOwnView()) {
    showIn(hostView, own);
  } else {
    makePlaceholder(hostView);
  }
}

void CVideosBar::refillHost(VideoHostWgt* host, const QString& otherUser) {
  CVideoView* chosen = nullptr;
  // The former centre goes first; only without one are the candidates searched, in their order,
  // for somebody who is neither local, nor the centre's user, nor in the other slot.
  if (m_lastCenter && m_views.contains(m_lastCenter)) {
    chosen = m_lastCenter;
  } else {
    const QString centreUser = m_center ? m_center->getUserId() : QString();
    for (CVideoView* v : host->candidates().views()) {
      if (!v->isLocal() && v->getUserId() != centreUser &&
          v->getUserId() != otherUser) {
        chosen = v;
        break;
      }
    }
  }
  if (chosen)
    showIn(host->view(), chosen);
  else
    makePlaceholder(host->view());
}

void CVideosBar::releaseView(CVideoView* view) {
  if (m_lastCenter == view)
    m_lastCenter = nullptr;
  if (m_center == view)
    m_center = nullptr;
  const QString user = view->getUserId();
  for (VideoHostWgt* host : {m_hosts[1], m_hosts[2], m_floatHost}) {
    if (!host)
      continue;
    host->candidates().remove(view);
    if (shows(host->view(), user))
      makePlaceholder(host->view());
  }
  if (!m_floatHost)
    m_floatCandidates.remove(view);
  // The own slot does not keep a view that left.
  if (hostsMade() && view->isLocal() && shows(m_hosts[0]->view(), user) &&
      !firstOwnView())
    makePlaceholder(m_hosts[0]->view());

  if (m_floating) {
    CVideoView* hostView = floatingHost()->view();
    if (!hostView->isPlaceholder())
      return;
    const QList<CVideoView*> list = m_floatHost->candidates().views();
    const int n = list.size();
    for (CVideoView* v : list) {
      // A single remaining candidate is shown whoever it is, of two the first if there is no
      // centre, of more the first that is neither local nor the centre. With two and a centre the
      // host stays a placeholder.
      if (n == 1 || (n == 2 && !m_center) ||
          (n > 2 && !v->isLocal() && v != m_center)) {
        showIn(hostView, v);
        break;
      }
    }
    return;
  }
  // Hosts not made show nobody and have no candidates to refill from.
  if (!hostsMade())
    return;
  CVideoView* one = m_hosts[1]->view();
  CVideoView* two = m_hosts[2]->view();
  if (!one->isPlaceholder() && !two->isPlaceholder())
    return;
  // Slot 2's user is excluded from slot 1 so that it keeps its place: with candidates own, B, C,
  // D, centre C and B in slot 2, slot 1 gets D and slot 2 gets B again.
  const QString twoUser = two->isPlaceholder() ? QString() : two->getUserId();
  CVideoView* a = nullptr;
  CVideoView* b = nullptr;
  pickThumbnails(twoUser, &a, &b);
  if (a)
    showIn(one, a);
  else
    makePlaceholder(one);
  if (b)
    showIn(two, b);
  else
    makePlaceholder(two);
}

// Writes *a and *b only when it finds a view, and compares against *a, so callers must pass both
// set to null. The excluded user is barred from the first pick alone.
void CVideosBar::pickThumbnails(const QString& excludedUser,
                                CVideoView** a,
                                CVideoView** b) const {
  if (!hostsMade())
    return;
  for (CVideoView* v : m_hosts[1]->candidates().views()) {
    if (!v->isLocal() && v != m_center &&
        (excludedUser.isEmpty() || v->getUserId() != excludedUser)) {
      *a = v;
      break;
    }
  }
  for (CVideoView* v : m_hosts[2]->candidates().views()) {
    if (!v->isLocal() && v != m_center && v != *a) {
      *b = v;
      break;
    }
  }
}

void CVideosBar::setFloating(bool on) {
  m_floating = on;
  QWidget* parent = m_floatOnDesktop ? nullptr : parentWidget();
  // Without a parent the host floats on the desktop, also when no desktop
  // placement was asked for (it would otherwise stay at the origin).
  const int room = parent ? parent->width()
                          : QGuiApplication::primaryScreen()->geometry().width();
  const int margin = parent ? 30 : 80;
  // Captured by value, since the steps object may run this after setFloating has returned.
  auto place = [parent, on, room, margin](VideoHostWgt* host) {
    if (host->parentWidget() != parent) {
      // setParent() without flags would reset the window flags. It also hides the widget, which is
      // why setVisible comes after it.
      const Qt::WindowFlags flags = host->windowFlags();
      host->setParent(parent, flags);
    }
    host->setVisible(on);
    host->raise();
    host->move(room - host->width() - margin, margin);
  };
  // Leaving a floating mode never entered: the host not made yet takes
  // this place when it is.
  if (on)
    place(floatingHost());
  else
    m_floatSteps.to(m_floatHost, place, "place");

  if (on) {
    hide();
    if (hostsMade()) {
      makePlaceholder(m_hosts[1]->view());
      makePlaceholder(m_hosts[2]->view());
    }
    CVideoView* hostView = m_floatHost->view();
    // On the desktop the centre floats even while the layout centre is showing; inside the window
    // only when the latter is hidden or absent.
    if (m_center && m_views.contains(m_center) &&
        ((m_layoutCenter && m_layoutCenter->isHidden()) || !m_layoutCenter ||
         m_floatOnDesktop)) {
      showIn(hostView, m_center);
    } else if (CVideoView* own = firstOwnView()) {
      showIn(hostView, own);
    }
    return;
  }
  if (m_floatHost)
    makePlaceholder(m_floatHost->view());
  if (m_views.count() < 2) {
    hide();
    return;
  }
  show();
  CVideoView* a = nullptr;
  CVideoView* b = nullptr;
  pickThumbnails(QString(), &a, &b);
  if (a)
    showIn(hosts()[1]->view(), a);
  if (b)
    showIn(hosts()[2]->view(), b);
}

QList<CVideoView*> CVideosBar::getUserViews(const QString& userId) const {
  QList<CVideoView*> out;
  if (m_floating) {
    if (shows(floatingHost()->view(), userId))
      out << m_floatHost->view();
  } else if (hostsMade()) {
    for (VideoHostWgt* host : m_hosts) {
      if (shows(host->view(), userId))
        out << host->view();
    }
  }
  if (shows(m_layoutCenter, userId))
    out << m_layoutCenter;
  return out;
}

bool CVideosBar::hasUserVideo(const QString& userId) const {
  return !getUserViews(userId).isEmpty();
}

QList<CVideoView*> CVideosBar::getShownViews() const {
  QList<CVideoView*> out;
  if (m_floating) {
    // The floating view is listed even as a placeholder, while free slots of the column are left
    // out.
    out << floatingHost()->view();
  } else if (hostsMade()) {
    for (VideoHostWgt* host : m_hosts) {
      if (!host->view()->isPlaceholder())
        out << host->view();
    }
  }
  if (m_layoutCenter)
    out << m_layoutCenter;
  return out;
}

void CVideosBar::setUserAudioLevel(const QString& userId, int level) {
  // Slots are null until made. The floating and layout views are checked apart from the column, as
  // one user can be in several places.
  for (VideoHostWgt* host : m_hosts) {
    if (host && shows(host->view(), userId)) {
      host->view()->setAudioLevel(level);
      break;
    }
  }
  if (m_floatHost && shows(m_floatHost->view(), userId))
    m_floatHost->view()->setAudioLevel(level);
  if (shows(m_layoutCenter, userId))
    m_layoutCenter->setAudioLevel(level);
}

void CVideosBar::paintEvent(QPaintEvent*) {}

void CVideosBar::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void CVideosBar::resizeEvent(QResizeEvent* event) {
  if (m_floating || event->size().height() <= 0) {
    QWidget::resizeEvent(event);
    return;
  }
  const double ratio = double(event->size().width()) / event->size().height();
  // Keeps the width near half the height. At 300 by 500 the ratio is 0.6, so the width becomes
  // int(258.25) = 258; that gives 0.516, within the bounds, and the next resize event goes through
  // to the base class.
  if (ratio < 0.4665 || ratio > 0.5665) {
    setFixedWidth(int(event->size().height() * 0.5165));
    event->ignore();
    update();
    return;
  }
  QWidget::resizeEvent(event);
}
