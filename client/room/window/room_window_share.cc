// The room window's share mode: the share selector and page, the own
// screen's publication through the screen page, the share permissions of
// the room parameters, the host's share lock, the rule of one share per
// room, and new shared whiteboards.

#include <algorithm>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QUuid>
#include <QtDebug>

#include "agents/conference_agent.h"
#include "shell/param_info.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_whiteboard.h"
#include "panels/c_shared_page.h"
#include "panels/crecord_manager.h"
#include "panels/panel_icons.h"
#include "room/pages/c_screen_page.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "room/window/room_window_placement.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

constexpr int kFrameRateOption = 12;
constexpr int kShareAudioOption = 13;
constexpr int kStopScreenShareAction = 22;
constexpr int kMemberIdType = 2;
const QSize kEmptyIconSize(55, 55);
const QSize kBoardIconSize(36, 32);
constexpr int kBoardMaxWidth = 800;
constexpr int kBoardMaxHeight = 600;

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Passes a missing toolbar on as a missing button, so callers need a single null check.
QToolButton* frameButton(FrameToolbar* bar, FrameToolbar::Button which) {
  return bar ? bar->button(which) : nullptr;
}

// The screen toolbar's annotation button (none before the toolbar).
QToolButton* annotationButton(ScreenToolbar* bar) {
  return bar ? bar->findChild<QToolButton*>("sc_annotation") : nullptr;
}

void notifyShareLimit(RoomWindowFace& window) {
  window.showTipMsg(getStringVar("nyx3.meeting.tip.share_screen_limit"),
                    RoomWindowCalls::kTipMs);
}

// Null without a video page or without its centre layout; callers skip the strip then.
CVideosBar* thumbnailBar(CVideoPage* page) {
  CVideoOneCenterLayout* centre = page ? page->centerLayout() : nullptr;
  return centre ? centre->bar() : nullptr;
}

}  // namespace

// ---- Whether something is shared. ----

bool RoomWindow::isScreenSharing() const {
  // Either the window's own flag or the screen page is enough. The page may be missing, and then
  // the flag alone decides.
  return _screenSharing || (_screenPage && _screenPage->isScreenInUse());
}

bool RoomWindow::isScreenInUse() const {
  return isScreenSharing();
}

bool RoomWindow::isSelfSharing() const {
  return _screenPage && _screenPage->isOwnScreenShown();
}

void RoomWindow::clearScreenShown() {
  clearScreenSharingFlag();
}

// Keeps the rule of one share per room, for screens as well as boards. It shows the tip itself, so
// a caller that gets true just returns.
bool RoomWindow::CheckIsShareWhiteBoard() {
  // The screen is looked at first and ends the check, so at most one tip appears for a call.
  const bool shared = isScreenSharing();
  qDebug() << "CheckIsShareWhiteBoard isshared = " << shared;
  if (shared) {
    notifyShareLimit(*this);
    return true;
  }
  const bool board = _whiteBoard && _whiteBoard->boardShown();
  qDebug() << "CheckIsShareWhiteBoard isboardshare = " << board;
  if (board) {
    notifyShareLimit(*this);
    return true;
  }
  return false;
}

// ---- The conference hears of the own share. ----

void RoomWindowBase::notifyScreenShareStart() {
  Agent_RequestConfStartScreenSharing request;
  request.confId = _confInfo.confId;
  Q_EMIT Conference_Agent::instance()->sig_conferenceStartScreenSharing(
      request);
}

void RoomWindowBase::notifyScreenShareStop() {
  Agent_RequestConfStopScreenSharing request;
  request.confId = _confInfo.confId;
  Q_EMIT Conference_Agent::instance()->sig_conferenceStopScreenSharing(request);
}

// ---- Permissions and the share button. ----

bool RoomWindow::isDesktopShareAllowed() const {
  // Read anew at each call, so a change of host or of the room parameters counts from the next
  // call on.
  const ParamInfo& params = settings()->getRoomParams();
  return _isHost ? params.is_host_desktop_share_on
                 : params.is_user_desktop_share_on;
}

// Fits the share button to the permissions of the present role, so it has to run again whenever
// the host changes, as setHost does.
void RoomWindow::updateShareButton() {
  if (_frameToolbar)
    _frameToolbar->hideButton(FrameToolbar::StartRecord);
  QToolButton* share = frameButton(_frameToolbar, FrameToolbar::ScreenShare);
  if (!share)
    return;
  const ParamInfo& params = settings()->getRoomParams();
  const bool board =
      _isHost ? params.is_host_white_board_on : params.is_user_white_board_on;
  const bool desktop = isDesktopShareAllowed();
  share->setVisible(true);
  if (board && !desktop) {
    share->setText(u8("共享白板"));
    const QPixmap picture = panelIcon("custom/images/icon-board.png");
    share->setIcon(QIcon(picture.scaled(kBoardIconSize, Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation)));
    share->setIconSize(kBoardIconSize);
    // Leaves before the lines below, which would remove the board picture again.
    return;
  }
  if (desktop && !board)
    share->setText(u8("共享桌面"));
  // The empty icon takes away a board picture set under earlier permissions.
  share->setIcon(QIcon());
  share->setIconSize(kEmptyIconSize);
}

// ---- The share selector, the share page and the share mode. ----

void RoomWindow::showShareSelectPage(bool) {
  // The lock holds back participants only; the host can always open the selector. Only the share
  // bit of the flags is looked at.
  qDebug() << "RoomWindow::showShareSelectPage lock flags" << _lockFlags;
  if ((_lockFlags & kShareLockBit) && !_isHost) {
    showTipMsg(u8("主持人已开启共享加锁，请稍后！"), kTipMs);
    return;
  }
  QToolButton* share = frameButton(_frameToolbar, FrameToolbar::ScreenShare);
  // The getter is called for its effect as well: _sharedPage is used directly below.
  if (!share || !getSharedPage())
    return;
  // The button's rectangle is mapped into this window because shareSelectorBottomLeft works in
  // window coordinates.
  const QRect button(share->mapTo(this, QPoint(0, 0)), share->size());
  const QPoint corner = room_placement::shareSelectorBottomLeft(size(), button);
  _sharedPage->showSelector(true, corner.x(), corner.y());
}

// Works as a toggle and ignores its argument. A visible screen toolbar means that the own share
// runs, so the call ends it; otherwise the call offers the sources to share. Publishing starts
// only later, when applyScreenShare is called with the mode on.
void RoomWindow::shareScreenMode(bool) {
  _screenShareMode = !(_screenToolbar && _screenToolbar->isVisible());
  qDebug() << "RoomWindow::shareScreenMode" << _screenShareMode;
  if (_screenShareMode) {
    if (_whiteBoard && _whiteBoard->boardShown()) {
      notifyShareLimit(*this);
      return;
    }
    qDebug() << "shared b";
    if (getSharedPage()) {
      placeOverFrame(_sharedPage);
      _sharedPage->show();
    }
    // The sources are collected afresh each time, and the page's items are filled from the same
    // list in which applyScreenShare later finds the chosen name.
    _shareState.sources().clear();
    if (_screenPage)
      _screenPage->GetAllItems(_shareState.sources());
    if (_sharedPage) {
      _sharedPage->setItemCount(_shareState.sources().size());
      _sharedPage->clearItems();
      for (auto it = _shareState.sources().cbegin();
           it != _shareState.sources().cend(); ++it)
        _sharedPage->addItem(it.key(), it.value());
      _sharedPage->setItemClicked();
    }
  } else {
    CUserPageUi* docked = _usersPage ? _usersPage->dockedList() : nullptr;
    CUserPageUi* floating = _usersPage ? _usersPage->floatingList() : nullptr;
    // Read before the share ends and hideLists runs, since afterwards nothing would tell which
    // lists were open.
    const bool dockedShown = docked && docked->isVisible();
    const bool floatingShown = floating && floating->isVisible();
    // No name is needed to stop: the mode is off by now, so applyScreenShare takes its closing
    // path.
    applyScreenShare(std::string());
    // Hidden and shown again, the lists come back above the frame.
    if (_usersPage)
      _usersPage->hideLists();
    if (dockedShown)
      docked->show();
    if (floatingShown)
      floating->show();
  }
  if (_shareOnJoin) {
    // The flag is set before the signal, so that a directly connected slot already finds it.
    _shareState.setWirelessClosing(true);
    Q_EMIT sig_WirelessSharing_close();
    requestMemberList();
  }
}

void RoomWindow::slot_close_sharepage() {
  qDebug() << "RoomWindow::slot_close_sharepage";
  if (_sharedPage) {
    _sharedPage->hide();
    _sharedPage->clearItems();
  }
  _shareState.sources().clear();
  // Without a running own share, closing the page takes back the mode that shareScreenMode
  // switched on, from true to false. During a share the mode must stay as it is.
  if (!_shareState.ownScreenShared())
    _screenShareMode = !_screenShareMode;
}

// ---- Publishing the own screen. ----

bool RoomWindow::applyScreenShare(const std::string& windowName) {
  vexo::nyx::ScreenWindow window;
  if (!windowName.empty()) {
    for (auto it = _shareState.sources().cbegin();
         it != _shareState.sources().cend(); ++it) {
      // The first source with that name wins. With an empty or unknown name the window keeps its
      // default value.
      if (it.value().name == windowName) {
        window = it.value();
        break;
      }
    }
  }
  QWidget* frame = roomFrame();
  if (!frame) {
    qDebug() << "shareScreenMode find mgr =NULL,roomid=" << _roomId;
    return false;
  }
  if (!_screenPage)
    return false;

  if (_screenShareMode) {
    // Checked before the conference is told, so a refused share is never announced.
    if (CheckIsShareWhiteBoard())
      return false;
    notifyScreenShareStart();
    // Both options are passed by address and so need variables. They are set before the screen
    // opens, so that the share starts with them. Without a share page the default frame rate
    // applies and no sound is shared.
    int frameRate = _sharedPage && _sharedPage->isUsePlayMode()
                        ? kPlayModeFrameRate
                        : kDefaultFrameRate;
    bool shareAudio = _sharedPage && _sharedPage->isSharePcAudio();
    _room->setOption(kFrameRateOption, &frameRate);
    _room->setOption(kShareAudioOption, &shareAudio);
    if (!_screenPage->openLocaScreen(true, window)) {
      // The conference was told that a share starts: it must not go on
      // showing one that never began.
      notifyScreenShareStop();
      return false;
    }
    // While the frame is hidden, the videos float on the desktop.
    if (CVideosBar* bar = thumbnailBar(_videoPage)) {
      // Has to be saved before setFloating(true) below, or the strip would come back floating
      // after each share.
      _shareState.setBarFloatingBeforeShare(bar->isFloatingMode());
      bar->setFloatOnDesktop(true);
      bar->setFloating(true);
    }
    return true;
  }

  // If closing fails, nothing else is touched: the conference isn't told of an end, and toolbar
  // and strip stay as they are.
  if (!_screenPage->openLocaScreen(false, window))
    return false;
  notifyScreenShareStop();
  if (_screenToolbar)
    _screenToolbar->hide();
  _shareState.setOwnScreenShared(false);
  if (_videoPage && _videoPage->isCenterMode()) {
    CVideoView* centre = _videoPage->centerLayout()
                             ? _videoPage->centerLayout()->getCenterVideo()
                             : nullptr;
    qDebug() << "\n\n\n before  changeSubscribedVideoQuality   \n\n\n"
             << (centre ? centre->getDeviceId() : QString())
             << "\n\n\n after  changeSubscribedVideoQuality   \n\n\n";
    if (CVideosBar* bar = thumbnailBar(_videoPage)) {
      bar->setFloatOnDesktop(false);
      // In AVC mode the strip is put away altogether; otherwise it returns to the state saved at
      // the start.
      if (_avcMode) {
        bar->setFloating(false);
        bar->hide();
      } else {
        bar->setFloating(_shareState.barFloatingBeforeShare());
      }
    }
  } else if (_videoPage) {
    // The strip left the desktop in either layout: a gallery's strip
    // would otherwise go on floating there.
    if (CVideosBar* bar = thumbnailBar(_videoPage)) {
      bar->setFloatOnDesktop(false);
      bar->setFloating(_shareState.barFloatingBeforeShare());
    }
    _videoPage->switchLayout(_fullScreen, false);
  }
  // updateLocascreenState hid the frame at the start of the share. In full screen plain show()
  // keeps the window state, which showNormal() would end.
  if (_fullScreen)
    frame->show();
  else
    frame->showNormal();
  applyPageButtons();
  frame->activateWindow();
  return true;
}

// Brings the window in line with the reported state of the own share. On a start it shows the
// screen toolbar, adjusts the centre video's quality and hides the frame; the way back for frame
// and strip lies in applyScreenShare.
void RoomWindow::updateLocascreenState(bool sharing, const std::string&) {
  QWidget* frame = roomFrame();
  if (!frame) {
    qDebug() << "shareScreenMode find mgr =NULL,roomid=" << _roomId;
    return;
  }
  qDebug() << "RoomWindow::updateLocascreenState"
           << "start, shared=" << sharing;
  _screenShareMode = sharing;
  // The toolbar over the shared screen comes with the first own share.
  if (sharing)
    getScreenToolbar();
  // Looked up only after getScreenToolbar, because there is no button before the toolbar exists.
  QToolButton* annotation = annotationButton(_screenToolbar);
  if (sharing) {
    _shareState.setOwnScreenShared(true);
    if (_screenToolbar) {
      _screenToolbar->setScreen(getCurrentScreenNum());
      _screenToolbar->show();
      // Each share begins with annotation off, whatever the last one left behind.
      if (annotation)
        annotation->setChecked(false);
      // A recording may have begun before this toolbar was shown, so its state is passed on here.
      _screenToolbar->showRecordingTip(_recordManager &&
                                       _recordManager->isRecording());
    }
    vexo::nyx::IMVideo* video = _videoPage ? _videoPage->module() : nullptr;
    CVideoView* centre = _videoPage && _videoPage->centerLayout()
                             ? _videoPage->centerLayout()->getCenterVideo()
                             : nullptr;
    // Needs a centre view with a device; an empty one has no subscription to change.
    if (video && centre && !centre->getDeviceId().isEmpty()) {
      video->changeSubscribedVideoQuality(
          centre->getDeviceId().toStdString(),
          vexo::nyx::VideoQuality(_videoPage->centerQuality()));
    }
    if (_screenToolbar)
      qDebug() << "shareScreenMode _tb_screen W:" << _screenToolbar->width()
               << " H:" << _screenToolbar->height();
    frame->hide();
    // The page buttons are top-level windows of their own, so hiding the frame doesn't take them
    // along.
    if (_leftPageBtn)
      _leftPageBtn->hide();
    if (_rightPageBtn)
      _rightPageBtn->hide();
  } else {
    qDebug() << "close shared screen successful!";
  }
  // Set from the real state, because a click may have changed the button's check without a share
  // following.
  if (QToolButton* share = frameButton(_frameToolbar, FrameToolbar::ScreenShare))
    share->setChecked(sharing);
  if (annotation)
    annotation->setEnabled(sharing);
  // Done after starts and stops alike, since both change what the room shows.
  if (_recordManager)
    _recordManager->resetRecordLayout();
  qDebug() << "RoomWindow::updateLocascreenState"
           << "end";
}

// ---- Annotation, the frame toolbar and another participant's share. ----

void RoomWindow::slots_open_Annotation(bool on) {
  qDebug() << "RoomWindow::slots_open_Annotation" << on;
  if (_screenPage)
    _screenPage->showAnnotation(on);
}

void RoomWindow::slot_hide_toolbar() {
  if (_frameToolbar)
    _frameToolbar->hide();
}

// Doesn't end the share itself but asks the conference to stop it for the participant the screen
// page names as sharer.
void RoomWindow::slots_closeOtherScreenShare() {
  const QString sharer = _screenPage ? _screenPage->sharer() : QString();
  const QStringList parts = sharer.split('@');
  Agent_ConfMemberEntry member;
  // The id is split at the "@": "u2@20" gives member "u2" and device type 20. value() returns an
  // empty string for a missing part, so an id without "@" gives type 0.
  member.memberId = parts.value(0);
  member.memberIdType = kMemberIdType;
  member.deviceType = parts.value(1).toInt();
  Agent_RequestConfMediaControl request;
  request.confId = _roomId;
  request.members << member;
  request.action = kStopScreenShareAction;
  Q_EMIT Conference_Agent::instance()->sig_conferenceMediaControl(request);
}

// ---- New whiteboards. ----

QSize RoomWindowBase::whiteboardSize(const QSize& screen) {
  // Both sides are capped before the shape is chosen. A 1920 x 1080 screen becomes 800 x 600 and
  // stays so, as 600 * 4 / 3 = 800; a 500 x 900 one becomes 500 x 600 and then 450 x 600.
  int width = std::min(screen.width(), kBoardMaxWidth);
  const int height = std::min(screen.height(), kBoardMaxHeight);
  // The board keeps 4:3 lying and 3:4 standing.
  width = width > height ? height * 4 / 3 : height * 3 / 4;
  return QSize(width, height);
}

vexo::nyx::WindowId RoomWindowBase::frameWindowId() const {
  // The frame's top-level window is the one the window manager keeps; a
  // window without frame (tests, a frame still being built) offers its
  // own.
  const QWidget* top = roomFrame();
  top = top ? top->window() : _widget.window();
  // winId() creates the native window if there is none yet, so this call isn't a mere read.
  return vexo::nyx::WindowId(
      static_cast<vexo::nyx::NativeWindowHandle>(top->winId()));
}

// Describes a new board owned by the own user and hands it to the whiteboard page, unless
// something is already shared. Without that page nothing is opened.
void RoomWindow::createWhiteBoard(bool) {
  if (CheckIsShareWhiteBoard())
    return;
  qDebug() << "createWhiteBoard start";
  const QSize size = whiteboardSize(_shareState.primaryScreenSize());
  QString self = getSelfUserId();
  // The room's id of the own user is preferred; the window's own is used while the room has none.
  if (self.isEmpty())
    self = getUserId();
  const QString name = _usersPage ? _usersPage->getUserName(self) : _userName;
  vexo::nyx::Whiteboard board;
  QString id = QUuid::createUuid().toString();
  // QUuid writes its text in braces, which the board's id does without.
  id.remove('{').remove('}');
  board.id = id.toStdString();
  board.ownerId = self.toUtf8().toStdString();
  board.title = (name + u8("的白板")).toUtf8().toStdString();
  board.width = size.width();
  board.height = size.height();
  board.bgColor = rtcimp::tagColor(255, 255, 255, 255);
  board.winId = frameWindowId();
  if (_whiteBoard)
    _whiteBoard->openWhiteBoard(board);
  qDebug() << "createWhiteBoard end";
}
