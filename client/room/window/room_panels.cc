#include "room/window/room_panels.h"

#include <utility>

#include <QString>
#include <QToolButton>

#include "panels/cnet_state_dlg.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/made_later.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/room_window.h"
#include "room/window/room_window_placement.h"
#include "room/window/toolbar_wiring.h"

using toolbar_wiring::actionOf;
using toolbar_wiring::buttonOf;
using toolbar_wiring::connectAction;
using toolbar_wiring::connectButton;

void RoomPanels::buildNetStateDlg() {
  _w._netStateDlg = new CnetStateDlg(&_w);
  if (_w._videoPage) {
    QObject::connect(_w._netStateDlg, &CnetStateDlg::sig_operate_local,
                     _w._videoPage, &CVideoPage::openLocaCamera);
    QObject::connect(_w._netStateDlg, &CnetStateDlg::sig_operate_remote,
                     _w._videoPage, &CVideoPage::SubAllRemoteVideos);
  }
  // Its hint is the window's child: where it would have been had it come
  // with the window, right after the module pages (in the stack and among
  // the tab stops).
  if (_w._remoteMod)
    made_later::placeAfter(_w._netStateDlg->hint(), _w._remoteMod);
  _netStateSteps.built(_w._netStateDlg);
}

void RoomPanels::toNetStateDlg(const char* key,
                               std::function<void(CnetStateDlg*)> step) {
  if (_w._netStateDlg || _w._room)
    _netStateSteps.to(_w._netStateDlg, std::move(step), key);
}

void RoomPanels::buildRecordToolbar() {
  CRecordManager* record = _w._recordManager;
  _w._recordToolbar = new RecordToolbar(&_w);
  connectButton(_w._recordToolbar, "pauseRecord_min", record,
                &CRecordManager::slot_pauseRecord);
  connectButton(_w._recordToolbar, "restoreRecord_min", record,
                &CRecordManager::slot_restoreRecord);
  connectButton(_w._recordToolbar, "stopRecord_min", record,
                &CRecordManager::slot_stopRecord);
  // Where it would have been stacked had it come with the window: above
  // the frame toolbar, under the info bar and what came after it.
  if (_w._roomInfoBar)
    _w._recordToolbar->stackUnder(_w._roomInfoBar);
  else
    _w._recordToolbar->raise();
  if (_recordBarBelowInfo)
    _w._recordToolbar->setGeometry(room_placement::recordToolbarRect(
        *_recordBarBelowInfo, _w._recordToolbar->height()));
  _recordToolbarSteps.built(_w._recordToolbar);
}

void RoomPanels::toRecordToolbar(std::function<void(RecordToolbar*)> step) {
  // A window without a room never builds one.
  if (_w._recordToolbar || _w._room)
    _recordToolbarSteps.to(_w._recordToolbar, std::move(step));
}

void RoomPanels::toScreenToolbar(const char* key,
                                 std::function<void(ScreenToolbar*)> step) {
  if (_w._screenToolbar || _w._room)
    _screenToolbarSteps.to(_w._screenToolbar, std::move(step), key);
}

void RoomPanels::buildScreenToolbar() {
  _w._screenToolbar = new ScreenToolbar(nullptr, &_w);
  ScreenToolbar* bar = _w._screenToolbar;
  CAudioPage* audio = _w._audioPage;
  if (QToolButton* mic = buttonOf(bar, "sc_microphone")) {
    QObject::connect(mic, &QToolButton::clicked, audio,
                     [audio](bool on) { audio->openMicrophone(on); });
  }
  connectButton(bar, "sc_locacamera", _w._videoPage,
                &CVideoPage::openLocaCamera);
  connectButton(bar, "sc_userslist", &_w, &RoomWindow::showUsersList);
  connectButton(bar, "sc_annotation", &_w, &RoomWindow::slots_open_Annotation);
  connectButton(bar, "sharestop", &_w, &RoomWindow::shareScreenMode);
  connectAction(actionOf(bar, "chatslist"), "chatslist", &_w,
                &RoomWindow::showChatsList);
  connectAction(actionOf(bar, "inviteing"), "inviteing", &_w,
                &RoomWindow::showInviteing);
  connectButton(bar, "sc_allothers", &_w, &RoomWindow::slot_up_screen_menu);
  connectAction(actionOf(bar, "room_exit"), "room_exit", &_w,
                [w = &_w] { w->onRoomdoleave(); });
  _w._screenToolbar->setRoomId(QString::fromStdString(_w._room->getRoomId()));
  _w._screenToolbar->hide();
  _screenToolbarSteps.built(_w._screenToolbar);
}
