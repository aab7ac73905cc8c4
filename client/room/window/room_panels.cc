#include "room/window/room_panels.h"

#include <utility>

#include <QString>
#include <QToolButton>

#include "nyx/nyx_room.h"
#include "panels/cnet_state_dlg.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/made_later.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_placement.h"
#include "room/window/room_window_state.h"
#include "room/window/toolbar_wiring.h"

using toolbar_wiring::actionOf;
using toolbar_wiring::buttonOf;
using toolbar_wiring::connectAction;
using toolbar_wiring::connectButton;

void RoomPanels::buildNetStateDlg() {
  _s._netStateDlg = new CnetStateDlg(&_widget);
  if (_s._videoPage) {
    QObject::connect(_s._netStateDlg, &CnetStateDlg::sig_operate_local,
                     _s._videoPage, &CVideoPage::openLocaCamera);
    QObject::connect(_s._netStateDlg, &CnetStateDlg::sig_operate_remote,
                     _s._videoPage, &CVideoPage::SubAllRemoteVideos);
  }
  // Its hint is the window's child: where it would have been had it come
  // with the window, right after the module pages (in the stack and among
  // the tab stops).
  if (_s._remoteMod)
    made_later::placeAfter(_s._netStateDlg->hint(), _s._remoteMod);
  _netStateSteps.built(_s._netStateDlg);
}

void RoomPanels::toNetStateDlg(const char* key,
                               std::function<void(CnetStateDlg*)> step) {
  if (_s._netStateDlg || _s._room)
    _netStateSteps.to(_s._netStateDlg, std::move(step), key);
}

void RoomPanels::buildRecordToolbar() {
  CRecordManager* record = _s._recordManager;
  _s._recordToolbar = new RecordToolbar(&_widget);
  connectButton(_s._recordToolbar, "pauseRecord_min", record,
                &CRecordManager::slot_pauseRecord);
  connectButton(_s._recordToolbar, "restoreRecord_min", record,
                &CRecordManager::slot_restoreRecord);
  connectButton(_s._recordToolbar, "stopRecord_min", record,
                &CRecordManager::slot_stopRecord);
  // Where it would have been stacked had it come with the window: above
  // the frame toolbar, under the info bar and what came after it.
  if (_s._roomInfoBar)
    _s._recordToolbar->stackUnder(_s._roomInfoBar);
  else
    _s._recordToolbar->raise();
  if (_recordBarBelowInfo)
    _s._recordToolbar->setGeometry(room_placement::recordToolbarRect(
        *_recordBarBelowInfo, _s._recordToolbar->height()));
  _recordToolbarSteps.built(_s._recordToolbar);
}

void RoomPanels::toRecordToolbar(std::function<void(RecordToolbar*)> step) {
  // A window without a room never builds one.
  if (_s._recordToolbar || _s._room)
    _recordToolbarSteps.to(_s._recordToolbar, std::move(step));
}

void RoomPanels::toScreenToolbar(const char* key,
                                 std::function<void(ScreenToolbar*)> step) {
  if (_s._screenToolbar || _s._room)
    _screenToolbarSteps.to(_s._screenToolbar, std::move(step), key);
}

void RoomPanels::buildScreenToolbar() {
  _s._screenToolbar = new ScreenToolbar(nullptr, &_w);
  ScreenToolbar* bar = _s._screenToolbar;
  CAudioPage* audio = _s._audioPage;
  if (QToolButton* mic = buttonOf(bar, "sc_microphone")) {
    QObject::connect(mic, &QToolButton::clicked, audio,
                     [audio](bool on) { audio->openMicrophone(on); });
  }
  connectButton(bar, "sc_locacamera", _s._videoPage,
                &CVideoPage::openLocaCamera);
  // The window is the receiver: its slots run as its own (the screen menu
  // is placed at the sender).
  RoomWindowCalls* w = &_w;
  connectButton(bar, "sc_userslist", &_widget,
                [w](bool checked) { w->showUsersList(checked); });
  connectButton(bar, "sc_annotation", &_widget,
                [w](bool on) { w->slots_open_Annotation(on); });
  connectButton(bar, "sharestop", &_widget,
                [w](bool checked) { w->shareScreenMode(checked); });
  connectAction(actionOf(bar, "chatslist"), "chatslist", &_widget,
                [w](bool checked) { w->showChatsList(checked); });
  connectAction(actionOf(bar, "inviteing"), "inviteing", &_widget,
                [w](bool checked) { w->showInviteing(checked); });
  connectButton(bar, "sc_allothers", &_widget,
                [w](bool checked) { w->slot_up_screen_menu(checked); });
  connectAction(actionOf(bar, "room_exit"), "room_exit", &_widget,
                [w] { w->onRoomdoleave(); });
  _s._screenToolbar->setRoomId(QString::fromStdString(_s._room->getRoomId()));
  _s._screenToolbar->hide();
  _screenToolbarSteps.built(_s._screenToolbar);
}
