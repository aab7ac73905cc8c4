/*
 * Places the room window's widgets by reading their current sizes and visibility and handing these
 * to the functions of room_placement, then applying the result. The widgets come from the window's
 * shared state and may not be built yet, so they are tested before they are dereferenced and an
 * absent one is skipped. No position is remembered and no resize is listened for: a placement
 * holds until the caller asks for it again.
 */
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
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_panels.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_placement.h"
#include "room/window/room_window_state.h"
#include "room/window/toolbar_wiring.h"
#include "widgets/c_tips_msg.h"

namespace rp = room_placement;
using toolbar_wiring::buttonOf;

// ---- Toolbars ------------------------------------------------------------

CVideoView* RoomLayoutPlacer::toolbarCoveredView() const {
  // Without a video page or its centre layout there is no view to cover.
  if (!_s._videoPage || !_s._videoPage->centerLayout())
    return nullptr;
  CVideoOneCenterLayout* centre = _s._videoPage->centerLayout();
  if (_w.isScreenInUse()) {
    // A shared screen fills the centre; the toolbar covers the foot of the
    // thumbnail column instead.
    const QList<CVideoView*> shown =
        centre->bar() ? centre->bar()->getShownViews() : QList<CVideoView*>();
    // last() must not be called on an empty list, so no visible thumbnail means no covered view.
    return shown.isEmpty() ? nullptr : shown.last();
  }
  return centre->getCenterVideo();
}

// Places the toolbar, or its reserved place in the panels while it is not built, then shifts the
// centre view's focus button to suit the bars above it. isVisible is false while a parent is
// hidden, so before the window is shown both bars count as absent.
void RoomLayoutPlacer::placeRecordToolbar() {
  const bool infoBar = _s._roomInfoBar && _s._roomInfoBar->isVisible();
  if (_s._recordToolbar) {
    _s._recordToolbar->setGeometry(
        rp::recordToolbarRect(infoBar, _s._recordToolbar->height()));
  } else {
    _panels.placeRecordBar(infoBar);
  }
  bool recording = false;
  if (_s._recordToolbar)
    recording = _s._recordToolbar->isVisible();
  if (_s._videoPage && _s._videoPage->centerLayout()) {
    if (CVideoView* centre = _s._videoPage->centerLayout()->getCenterVideo())
      centre->setFocusButtonTop(
          rp::centreTopOffset(infoBar, _s._fullScreen, recording));
  }
}

void RoomLayoutPlacer::placeSwitchToolbar() {
  if (!_s._switchToolbar)
    return;
  _s._switchToolbar->setGeometry(
      rp::switchToolbarRect(_widget.size(), _s._switchToolbar->buttonsWidth(),
                            _s._switchToolbar->height()));
}

// ---- Share selector and page buttons ------------------------------------

void RoomLayoutPlacer::placeShareSelector() {
  // The button is found by its object name at each call; if that name changed, the selector would
  // silently stay where it is.
  QToolButton* share =
      _s._frameToolbar
          ? _s._frameToolbar->findChild<QToolButton*>("screenshare")
          : nullptr;
  if (!_s._sharedPage || !share)
    return;
  // mapTo requires the window to be an ancestor of the button and gives the button's place in
  // window coordinates.
  const QRect button(share->mapTo(&_widget, QPoint(0, 0)), share->size());
  const QPoint corner = rp::shareSelectorBottomLeft(_widget.size(), button);
  _s._sharedPage->moveSelector(corner.x(), corner.y());
}

void RoomLayoutPlacer::hideShareSelector() {
  if (_s._sharedPage)
    _s._sharedPage->showSelector(false, 0, 0);
}

void RoomLayoutPlacer::placePageButtons() {
  // Taken in screen coordinates, which move() applies as such only to top-level widgets; a child
  // would land off by its parent's screen position.
  const QRect window(_widget.mapToGlobal(QPoint(0, 0)), _widget.size());
  if (_s._leftPageBtn)
    _s._leftPageBtn->move(
        rp::leftPageButtonPos(window, _s._leftPageBtn->size()));
  if (_s._rightPageBtn)
    _s._rightPageBtn->move(
        rp::rightPageButtonPos(window, _s._rightPageBtn->size()));
}

// ---- Frame, tip and floating widgets ------------------------------------

QWidget* RoomLayoutPlacer::findFrameLogged() const {
  QWidget* frame = _w.roomFrame();
  if (!frame)
    qDebug().noquote() << "find mgr =NULL,roomid=" + _s._roomId;
  return frame;
}

// Emits the button's own signal, so Escape runs whatever is connected to a click. Emitting it
// neither toggles the button nor checks that it is enabled.
void RoomLayoutPlacer::leaveFullScreenOnEscape() {
  QToolButton* button =
      _s._switchToolbar ? buttonOf(_s._switchToolbar, "fullscreen") : nullptr;
  if (button)
    Q_EMIT button->clicked(false);
}

void RoomLayoutPlacer::placeTip() {
  if (!_s._tipsMsg)
    return;
  QWidget* frame = _w.roomFrame();
  // With no frame the offset is zero and the window's own geometry alone decides the place.
  const QPoint framePos = frame ? frame->pos() : QPoint(0, 0);
  _s._tipsMsg->move(
      rp::tipPos(_widget.geometry(), framePos, _s._tipsMsg->width()));
}

QList<QWidget*> RoomLayoutPlacer::floatingWidgets() const {
  QList<QWidget*> widgets;
  if (_s._usersPage)
    widgets << _s._usersPage->floatingList();
  if (_s._chatsPage)
    widgets << _s._chatsPage->builtChatPageUI();
  // These two are added without a null test, so callers must check an entry before using it.
  widgets << _s._invitePage << _s._tipsMsg;
  return widgets;
}
