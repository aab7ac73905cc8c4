#include "room/window/room_layout_placer.h"

#include <QDebug>
#include <QPoint>
#include <QRect>
#include <QToolButton>
#include <QWidget>

#include "panels/c_shared_page.h"
#include "panels/cinvite_page.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "widgets/c_tips_msg.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "room/window/room_window_placement.h"
#include "room/window/toolbar_wiring.h"

namespace rp = room_placement;
using toolbar_wiring::buttonOf;

// ---- Toolbars ------------------------------------------------------------

CVideoView* RoomLayoutPlacer::toolbarCoveredView() const {
  if (!_w._videoPage || !_w._videoPage->centerLayout())
    return nullptr;
  CVideoOneCenterLayout* centre = _w._videoPage->centerLayout();
  if (_w.isScreenInUse()) {
    // A shared screen fills the centre; the toolbar covers the foot of the
    // thumbnail column instead.
    const QList<CVideoView*> shown =
        centre->bar() ? centre->bar()->getShownViews() : QList<CVideoView*>();
    return shown.isEmpty() ? nullptr : shown.last();
  }
  return centre->getCenterVideo();
}

void RoomLayoutPlacer::placeRecordToolbar() {
  const bool infoBar = _w._roomInfoBar && _w._roomInfoBar->isVisible();
  if (_w._recordToolbar) {
    _w._recordToolbar->setGeometry(
        rp::recordToolbarRect(infoBar, _w._recordToolbar->height()));
  } else {
    _w._panels.placeRecordBar(infoBar);
  }
  bool recording = false;
  if (_w._recordToolbar)
    recording = _w._recordToolbar->isVisible();
  if (_w._videoPage && _w._videoPage->centerLayout()) {
    if (CVideoView* centre = _w._videoPage->centerLayout()->getCenterVideo())
      centre->setFocusButtonTop(
          rp::centreTopOffset(infoBar, _w._fullScreen, recording));
  }
}

void RoomLayoutPlacer::placeSwitchToolbar() {
  if (!_w._switchToolbar)
    return;
  _w._switchToolbar->setGeometry(
      rp::switchToolbarRect(_w.size(), _w._switchToolbar->buttonsWidth(),
                            _w._switchToolbar->height()));
}

// ---- Share selector and page buttons ------------------------------------

void RoomLayoutPlacer::placeShareSelector() {
  QToolButton* share =
      _w._frameToolbar
          ? _w._frameToolbar->findChild<QToolButton*>("screenshare")
          : nullptr;
  if (!_w._sharedPage || !share)
    return;
  const QRect button(share->mapTo(&_w, QPoint(0, 0)), share->size());
  const QPoint corner = rp::shareSelectorBottomLeft(_w.size(), button);
  _w._sharedPage->moveSelector(corner.x(), corner.y());
}

void RoomLayoutPlacer::hideShareSelector() {
  if (_w._sharedPage)
    _w._sharedPage->showSelector(false, 0, 0);
}

void RoomLayoutPlacer::placePageButtons() {
  const QRect window(_w.mapToGlobal(QPoint(0, 0)), _w.size());
  if (_w._leftPageBtn)
    _w._leftPageBtn->move(
        rp::leftPageButtonPos(window, _w._leftPageBtn->size()));
  if (_w._rightPageBtn)
    _w._rightPageBtn->move(
        rp::rightPageButtonPos(window, _w._rightPageBtn->size()));
}

// ---- Frame, tip and floating widgets ------------------------------------

QWidget* RoomLayoutPlacer::findFrameLogged() const {
  QWidget* frame = _w.roomFrame();
  if (!frame)
    qDebug().noquote() << "find mgr =NULL,roomid=" + _w._roomId;
  return frame;
}

void RoomLayoutPlacer::leaveFullScreenOnEscape() {
  QToolButton* button =
      _w._switchToolbar ? buttonOf(_w._switchToolbar, "fullscreen") : nullptr;
  if (button)
    Q_EMIT button->clicked(false);
}

void RoomLayoutPlacer::placeTip() {
  if (!_w._tipsMsg)
    return;
  QWidget* frame = _w.roomFrame();
  const QPoint framePos = frame ? frame->pos() : QPoint(0, 0);
  _w._tipsMsg->move(rp::tipPos(_w.geometry(), framePos, _w._tipsMsg->width()));
}

QList<QWidget*> RoomLayoutPlacer::floatingWidgets() const {
  QList<QWidget*> widgets;
  if (_w._usersPage)
    widgets << _w._usersPage->floatingList();
  if (_w._chatsPage)
    widgets << _w._chatsPage->builtChatPageUI();
  widgets << _w._invitePage << _w._tipsMsg;
  return widgets;
}
