// The room-wide roles as the room window holds them: the host
// ("meeting_host"), the focused video ("meeting_focusVideo") and the
// lecturer ("conference_lecturer"), written as room application data.
// While the own user is the host, the lecturer is chosen from the audio
// levels. GUI thread only.

#include <QDebug>
#include <QToolButton>

#include "nyx/nyx_room.h"
#include "panels/cinvite_page.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"

namespace {

constexpr const char kHostKey[] = "meeting_host";
constexpr const char kFocusKey[] = "meeting_focusVideo";
constexpr const char kLecturerKey[] = "conference_lecturer";

// The state of a centre view showing the host's focused video.
constexpr int kFocusState = 3;
// A lecturer chosen at this level is replaced by any louder speaker; below
// it only by one at least this much louder; above it by nobody.
constexpr int kLecturerHold = 3;

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// Only fills the fields. Unlike setHost it writes nothing to the room and refreshes no display.
void RoomWindow::setInitialHost(const QString& ownId, bool isHost) {
  _userId = ownId;
  _isHost = isHost;
  _hostId = ownId;
}

// Moves the host role in three steps: resolve the id, change the local state, then publish the id
// and refresh what depends on the role. The fields come first because the later calls read _isHost
// and _hostId.
void RoomWindow::setHost(const QString& uid) {
  QString u = uid;
  // In AVC mode the mixer's video stands for its owner.
  if (_avcMode && _videoPage) {
    const VideoRecord& avc = _videoPage->avcVideo();
    // From here on the owner's id is compared, stored and published, so a mixer owned by the own
    // user makes the own user the host.
    if (!avc.empty() && u == getAvcUserId() && u != fromUtf8(avc.userId))
      u = fromUtf8(avc.userId);
  }
  if (u != _userId) {
    _isHost = false;
    _hostId = u;
    // Outside AVC mode the level monitoring is stopped only if it runs. Levels serve to choose the
    // lecturer, which only the host does.
    if (_audioPage && (_avcMode || _audioPage->isMonitoringAudioLevel()))
      _audioPage->unmonitorAudioLevel();
    updateFocusView();
    // A recording under way doesn't outlast the host role.
    if (_recordManager && _recordManager->isRecording())
      _recordManager->slot_stopRecord();
  } else {
    _isHost = true;
    _hostId = _userId;
    _notices.setOwnHostEcho(true);
    if (_avcMode && _audioPage)
      _audioPage->unmonitorAudioLevel();
  }
  updateHostDisplay();
  if (_room)
    _room->updateAppData(kHostKey, utf8(u));
  // Must follow the change of _isHost, which selects between the host's and the user's share
  // permissions.
  updateShareButton();
  refreshInvitePage();
}

// An empty id is nobody's, even while _hostId is empty too. The comparison heeds case.
bool RoomWindow::isHostUser(const QString& uid) const {
  return !uid.isEmpty() && uid == _hostId;
}

void RoomWindow::updateHostDisplay() {
  if (!_usersPage)
    return;
  _usersPage->setMasterUid(_hostId);
  if (_muteAll)
    _usersPage->updateAllMicphone(false);
  _usersPage->updateItemStatus(_hostId);
}

// Looks the focused user's view up again by user id and stores the result, so the roles hold the
// page's current view, or null when that user has none.
void RoomWindow::updateFocusView() {
  if (!_roles.focusView() || _avcMode || !_videoPage)
    return;
  CVideoView* view = _videoPage->findUserView(_roles.focusView()->getUserId());
  _roles.setFocusView(view);
  if (!view) {
    qDebug() << "updateFocusView fail ";
    return;
  }
  if (!_videoPage->isCenterMode() || !_videoPage->centerLayout())
    return;
  CVideoView* centre = _videoPage->centerLayout()->getCenterVideo();
  // The focus state is copied only when the centre holds a second view of the same user, and only
  // on the host's side.
  if (centre && centre != view && centre->getUserId() == view->getUserId() &&
      view->videoStatus() == kFocusState && _isHost) {
    centre->setVideoStatus(view->videoStatus());
  }
}

void RoomWindow::clearFocusVideo() {
  QString focused;
  // The id has to be read before the focus view is reset below. The video page's record stands in
  // when no view is held.
  if (_roles.focusView())
    focused = _roles.focusView()->getUserId();
  else if (_videoPage)
    focused = fromUtf8(_videoPage->focusVideo().userId);
  _roles.setFocusView(nullptr);
  if (!_room)
    return;
  // The host may clear anyone's focus, another participant only its own. The empty check keeps an
  // unknown focus from matching an empty own id.
  if (_isHost || (!focused.isEmpty() && focused == _userId))
    _room->updateAppData(kFocusKey, std::string());
}

// Takes the lecturer from the room data, the video page and the stored roles together; the empty
// value is what clears the key. Does nothing unless the own user is the host.
void RoomWindow::clearLecturer() {
  if (!_isHost)
    return;
  if (_room)
    _room->updateAppData(kLecturerKey, std::string());
  if (_videoPage) {
    _videoPage->clearLecturerVideo();
    _videoPage->setLecturerUid(QString());
  }
  _roles.setLecturer(nullptr, 0);
}

// Doesn't look at the microphone itself: the caller reports that it closed, and this only checks
// that the user is the current lecturer.
void RoomWindow::clearLecturerIfMicClosed(const QString& uid) {
  if (!_isHost || !_videoPage || uid.isEmpty())
    return;
  if (fromUtf8(_videoPage->lecturerVideo().userId) != uid)
    return;
  clearLecturer();
}

void RoomWindow::releaseOwnRoles() {
  qDebug() << "RoomWindow::releaseOwnRoles";
  // The video page marks itself as leaving and hands the own user's
  // screen, focus and lecturer marks back through clearScreenShown,
  // clearRoomFocusVideo and clearRoomLecturer.
  if (_videoPage)
    _videoPage->stop();
}

void RoomWindow::clearRoomFocusVideo() {
  clearFocusVideo();
}

void RoomWindow::clearRoomLecturer() {
  clearLecturer();
}

// Takes the loudest entry, which the map keeps first, and makes that user the lecturer if its
// microphone is open and the present lecturer's level allows it. Each early return leaves the
// present lecturer in place.
void RoomWindow::chooseLecturer(const AudioLevelMap& levels) {
  if (levels.empty() || !_isHost || !_videoPage)
    return;
  const int topLevel = levels.begin()->first;
  const QString top = fromUtf8(levels.begin()->second);
  const QString last = fromUtf8(_videoPage->lecturerVideo().userId);
  // The level stored at the choice counts only while the lecturer is missing from the report;
  // otherwise the loop replaces it with the current one.
  int lastLevel = _roles.lecturerLevel();
  for (const auto& entry : levels) {
    if (!last.isEmpty() && fromUtf8(entry.second) == last) {
      lastLevel = entry.first;
      break;
    }
  }
  if (top.isEmpty())
    return;
  if (top != _userId) {
    if (!_audioPage || !_audioPage->isMicrophoneOpened(utf8(top)))
      return;
  } else {
    // The own microphone is judged by the toolbar button's checked state, the others by the audio
    // page.
    QToolButton* mic =
        _frameToolbar ? _frameToolbar->findChild<QToolButton*>("microphone")
                      : nullptr;
    if (!mic || !mic->isChecked())
      return;
  }
  // Avoids writing the same lecturer again with each report. The stored level stays the one of the
  // choice.
  if (top == last)
    return;
  if (!last.isEmpty()) {
    if (lastLevel > kLecturerHold)
      return;
    // At 2, a speaker at 4 is refused (4 - 2 < 3) and one at 5 accepted. At exactly 3 neither
    // check holds, so the top speaker takes over.
    if (lastLevel < kLecturerHold && topLevel - lastLevel < kLecturerHold) {
      qDebug().nospace().noquote()
          << " uid = " << top << ",audiovalue=" << topLevel
          << ",last uid=" << last << ",last value=" << lastLevel;
      return;
    }
  }
  QString name = getUserName(top);
  if (name.isEmpty())
    name = top;
  qDebug().noquote() << "updateAppData meeting_lecture name: " + name;
  if (_room)
    _room->updateAppData(kLecturerKey, utf8(top));
  // The top level is stored with the view because it is the fallback for reports that leave this
  // lecturer out.
  _roles.setLecturer(
      _videoPage->setLecturerVideo(utf8(_videoPage->getUserDeviceId(top)),
                                   utf8(top), utf8(name)),
      topLevel);
  _videoPage->setLecturerUid(top);
}

void RoomWindow::removeBoardOfUser(const QString& uid) {
  if (_whiteBoard && !uid.isEmpty())
    _whiteBoard->removeUserBoards(utf8(uid));
}

void RoomWindow::refreshInvitePage() {
  // A hidden page is left alone, so a change of host doesn't make it pop up.
  if (_invitePage && _invitePage->isVisible())
    _invitePage->show();
}

void RoomWindow::combineUserPage(bool checked) {
  // Set before the signal, so that a directly connected slot already reads the new value.
  _combineUserPage = checked;
  Q_EMIT sig_combine_userpage(checked);
}
