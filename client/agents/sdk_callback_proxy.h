#pragma once

// The library's general callback table and its callbacks: each turns one
// general event into a result signal of the sign-in agent, emitted on the
// library's thread.

#include <QObject>

#include "mxsdk/mxsdk.h"

class SDK_CallBackProxy : public QObject {
  Q_OBJECT

 public:
  static SDK_CallBackProxy* instance();

  // Fills the process's one general table (the first time only) and hands
  // it to the library; every sign-in registers the same table again.
  void registerCallBacks();
  // Null until the first registration.
  const MXGeneralCallBackTable* table() const { return registered_ ? &table_ : nullptr; }

  static void callback_onLogOut(int reason);
  static void callback_onConnectState(int code, int reason);
  static void callback_onSetPersonInfo(unsigned int matchKey, int reason, uint64_t version);
  static void callback_onGetPersonInfo(unsigned int matchKey, int reason,
                                       const MXPersonInfo* info);
  static void callback_onGetUserState(unsigned int matchKey, int reason, int count,
                                      const MXPersonState* states);
  static void callback_onPublishPresence(unsigned int matchKey, int reason);
  static void callback_onReceiveFriendsPublishPresence(int count, const MXPersonState* states);

 private:
  SDK_CallBackProxy() = default;

  MXGeneralCallBackTable table_ = {};
  bool registered_ = false;
};
