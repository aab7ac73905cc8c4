// What the room window tells and answers its record manager.

#include <algorithm>
#include <limits>
#include <vector>

#include <QToolButton>

#include "nyx_os/window_system.h"
#include "room/pages/c_audio_page.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"

namespace {

// The shared area in square pixels. For a monitor spanning x 0 to 1920 and a window at x 1900, 100
// wide, the shared width is 1920 - 1900 = 20. Both sides must be positive before multiplying:
// rectangles apart on both axes would otherwise give two negative lengths and a positive area.
int64_t overlap(const nyx_os::Rect& a, const QRect& b) {
  const int64_t w = std::min<int64_t>(a.right, b.x() + b.width()) -
                    std::max<int64_t>(a.left, b.x());
  const int64_t h = std::min<int64_t>(a.bottom, b.y() + b.height()) -
                    std::max<int64_t>(a.top, b.y());
  return w > 0 && h > 0 ? w * h : 0;
}

// The squared distance between the rectangles (0 when they touch).
int64_t distance(const nyx_os::Rect& a, const QRect& b) {
  // On each axis at most one of the two gaps is positive, and the 0 covers rectangles that overlap
  // there. A monitor ending at x 1920 and a window starting at 2000 give 80.
  const int64_t dx = std::max<int64_t>(
      {0, int64_t(a.left) - (b.x() + b.width()), int64_t(b.x()) - a.right});
  const int64_t dy = std::max<int64_t>(
      {0, int64_t(a.top) - (b.y() + b.height()), int64_t(b.y()) - a.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

bool RoomWindowBase::isOwnMicrophoneOpen() const {
  if (!_audioPage)
    return false;
  // The audio page knows the participants by the room's full ids.
  vexo::nyx::IMUserManager* users =
      _usersPage ? _usersPage->module() : nullptr;
  // An empty id from the user manager, or no manager at all, falls back to the window's own user
  // id with the device suffix, so the audio page still gets a full id.
  const std::string self = users ? users->getSelfUserId() : std::string();
  return _audioPage->isMicrophoneOpened(
      self.empty() ? (_userId + kDeviceSuffix).toStdString() : self);
}

// Picks the monitor that shares the largest area with the room's top-level window, or the nearest
// one when the window lies outside them all. The result is the id as decimal text, empty when no
// monitor can be listed or described.
QString RoomWindowBase::roomMonitorId() const {
  nyx_os::WindowSystem* system = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> monitors;
  if (!system->EnumerateMonitors(&monitors) || monitors.empty())
    return QString();
  const QWidget* top = _widget.window();
  const QRect area = top ? top->frameGeometry() : _widget.frameGeometry();
  nyx_os::MonitorId best = 0;
  int64_t bestOverlap = 0;
  int64_t nearest = std::numeric_limits<int64_t>::max();
  nyx_os::MonitorId nearestId = 0;
  bool any = false;
  for (nyx_os::MonitorId id : monitors) {
    nyx_os::MonitorInfo info;
    if (!system->GetMonitorInfo(id, &info))
      continue;
    // Kept apart from the ids, because 0 is also their starting value and can't tell that no
    // monitor was read.
    any = true;
    const int64_t o = overlap(info.rect, area);
    // The strict comparison leaves a tie with the monitor listed first.
    if (o > bestOverlap) {
      bestOverlap = o;
      best = id;
    }
    const int64_t d = distance(info.rect, area);
    if (d < nearest) {
      nearest = d;
      nearestId = id;
    }
  }
  if (!any)
    return QString();
  return QString::number(bestOverlap > 0 ? best : nearestId);
}

void RoomWindow::showRecordTime(bool show) {
  // Shown, it is built (getRecordToolbar); hidden, a toolbar not built
  // hears it when it is.
  if (show)
    getRecordToolbar();
  // The flag is captured by value because the call may run only once the toolbar is built, long
  // after this method has returned.
  _panels.toRecordToolbar([show](RecordToolbar* bar) { bar->showRecordTime(show); });
}

void RoomWindowBase::setRecordPauseState(bool paused) {
  _panels.toRecordToolbar([paused](RecordToolbar* bar) { bar->setPauseState(paused); });
}

void RoomWindowBase::placeRecordToolbar() {
  _placer.placeRecordToolbar();
}

// Goes through the button's click, so whatever is connected to it runs as for a click by the user.
void RoomWindowBase::clickStopRecordButton() {
  if (!_frameToolbar)
    return;
  _frameToolbar->button(FrameToolbar::StopRecord)->click();
}

void RoomWindowBase::showRecordStarted() {
  if (_frameToolbar)
    _frameToolbar->slot_click_startRecord();
}

void RoomWindowBase::showRecordStopped() {
  if (_frameToolbar)
    _frameToolbar->slot_click_stopRecord();
}

void RoomWindowBase::showScreenRecordingTip(bool show) {
  _panels.toScreenToolbar("recordingTip", [show](ScreenToolbar* bar) {
    bar->showRecordingTip(show);
  });
}

// Takes a snapshot of the video page for the record layout. Without a video page the caller gets
// the default values and no views.
RecordLayoutSource RoomWindowBase::recordLayoutSource() const {
  RecordLayoutSource src;
  if (!_videoPage)
    return src;
  src.centreLayout = _videoPage->isCenterMode();
  src.screenViewInUse = !_videoPage->screenVideo().empty();
  src.sharedScreenId = _videoPage->screenVideo().deviceId;
  src.centreViewId = _videoPage->centreVideo().deviceId;
  int shown = 0;
  for (CVideoView* v : _videoPage->views()) {
    RecordLayoutView view;
    view.deviceId = v->getDeviceId().toStdString();
    view.visible = v->isVisible();
    // Hidden views are listed too, but only visible ones count towards the grid.
    shown += view.visible ? 1 : 0;
    src.views.push_back(view);
  }
  // The gallery's grid: the smallest square that holds the shown views.
  if (shown > 0) {
    src.galleryCols = 1;
    // Five shown views give 3 columns, as 2 * 2 < 5, and (5 + 2) / 3 = 2 rows; two views give 2
    // columns and 1 row.
    while (src.galleryCols * src.galleryCols < shown)
      ++src.galleryCols;
    src.galleryRows = (shown + src.galleryCols - 1) / src.galleryCols;
  }
  return src;
}
