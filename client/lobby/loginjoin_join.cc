// The join page's road from a typed meeting number to a room window.

#include <QtDebug>

#include "lobby/loginjoin.h"
#include "room/window/c_wnd_manger.h"

namespace {
QPointer<CWndManger> g_roomFrame;
}  // namespace

CWndManger* loginjoin::roomFrame() {
  return g_roomFrame.data();
}

void loginjoin::joinWithParams(QString id, QString, QString, bool, bool) {
  qDebug() << "joinWithParams" << id;
}
void loginjoin::slot_join_room_meeting() {}
void loginjoin::slot_return_join() {
  slot_join_room_meeting();
}
void loginjoin::slot_get_environmentInfo_unLogin_respond(PBS_UserInfo) {}
void loginjoin::slot_get_param_info(bool, ParamInfo) {}
void loginjoin::slot_pass_validate(QString) {}
void loginjoin::slot_pass_validate_result(bool, PassValidate) {}
void loginjoin::slot_room_token(bool, RoomToken) {}
void loginjoin::onEngineReady(bool ready) {
  ++engineAnswers_;
  lastReady_ = ready;
}
void loginjoin::enterOrRequestToken() {}
void loginjoin::enterRoom() {}
void loginjoin::updateHistory() {}
void loginjoin::slot_join_result(Result) {}
void loginjoin::slot_close_meetingroom(int) {}
void loginjoin::slot_destroy_meeting() {}
