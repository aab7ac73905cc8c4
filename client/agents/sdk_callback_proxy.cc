#include "agents/sdk_callback_proxy.h"

#include <QDebug>

#include "agents/sdk_agent.h"

namespace {

void nothing() {}

}  // namespace

SDK_CallBackProxy* SDK_CallBackProxy::instance() {
  static SDK_CallBackProxy* proxy = new SDK_CallBackProxy;
  return proxy;
}

void SDK_CallBackProxy::registerCallBacks() {
  // The library's receiver thread calls through this table without a lock,
  // and a later sign-in (a guest's next join, a sign-in inside the delayed
  // logout) registers it again while events arrive: it is filled once and
  // never written after. The library hands it to its receiver under its own
  // lock, which orders the filling before any read.
  if (!registered_) {
    table_.slot0 = &nothing;
    table_.onLogOut = &callback_onLogOut;
    table_.onConnectState = &callback_onConnectState;
    table_.onSetPersonInfo = &callback_onSetPersonInfo;
    table_.onGetPersonInfo = &callback_onGetPersonInfo;
    table_.onGetUserState = &callback_onGetUserState;
    table_.onPublishPresence = &callback_onPublishPresence;
    table_.onReceiveFriendsPublishPresence = &callback_onReceiveFriendsPublishPresence;
    registered_ = true;
  }
  SetGeneralCallBackFuction(&table_);
}

void SDK_CallBackProxy::callback_onLogOut(int reason) {
  Q_EMIT SDK_Agent::instance()->sig_onLogOut(reason);
}

void SDK_CallBackProxy::callback_onConnectState(int code, int reason) {
  qDebug() << QString("%1 code = %2, reason = %3")
                  .arg("SDK_CallBackProxy::callback_onConnectState")
                  .arg(code)
                  .arg(reason);
  Agent_ConnectState state;
  state.code = code;
  state.reason = reason;
  Q_EMIT SDK_Agent::instance()->sig_onConnectState(state);
}

void SDK_CallBackProxy::callback_onSetPersonInfo(unsigned int, int reason, uint64_t version) {
  Q_EMIT SDK_Agent::instance()->sig_onSetPersonInfo(reason, version);
}

void SDK_CallBackProxy::callback_onGetPersonInfo(unsigned int, int reason,
                                                 const MXPersonInfo* info) {
  // A failed query may come without a record: the reason still goes out.
  Q_EMIT SDK_Agent::instance()->sig_onGetPersonInfo(
      reason, info ? personInfoFrom(*info) : Agent_PersonInfo());
}

void SDK_CallBackProxy::callback_onGetUserState(unsigned int, int reason, int count,
                                                const MXPersonState* states) {
  Q_EMIT SDK_Agent::instance()->sig_onGetUserState(reason, personStatesFrom(count, states));
}

void SDK_CallBackProxy::callback_onPublishPresence(unsigned int, int reason) {
  Q_EMIT SDK_Agent::instance()->sig_onPublishPresence(reason);
}

void SDK_CallBackProxy::callback_onReceiveFriendsPublishPresence(int count,
                                                                 const MXPersonState* states) {
  Q_EMIT SDK_Agent::instance()->sig_onReceiveFriendsPublishPresence(
      personStatesFrom(count, states));
}
