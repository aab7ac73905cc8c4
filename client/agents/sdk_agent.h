#pragma once

// The sign-in agent over the IM library: initialises and uninitialises it,
// sets the server environment and the internal DNS, signs in and out,
// publishes presence, sets and reads the personal information and queries
// other users' states. Requests are signals queued to the slot of the same
// stem on the agents' worker thread; only the first initialisation runs on
// the thread that created the agent.

#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "agents/sdk_records.h"
#include "mxsdk/mxsdk.h"

class SDK_Agent : public QObject {
  Q_OBJECT

 public:
  // Created on first use, without a parent, on the calling thread.
  static SDK_Agent* instance();
  ~SDK_Agent() override;

  // The process's one login record, rewritten by every sign-in (its texts
  // lie in buffers of MXSDK_LOGIN_TEXT bytes).
  const MXLoginInfo& loginRecord() const { return login_; }

 Q_SIGNALS:
  void sig_InitAgent();
  void sig_setServerEnvType(QString ServerXmlFileName, int nEnvType);
  void sig_setInternalDNS(bool enable, QString dns, int port);
  void sig_login(Agent_LoginRequest request);
  void sig_logout();
  void sig_publishPresenceQZ(int type, int subtype, QString userdata);
  void sig_setPersonInfo(Agent_PersonInfo request);
  void sig_getPersonInfo(QString username);
  void sig_getUserState(QList<QString> listMember);
  void sig_uninitSDK();

  void sig_onConnectState(Agent_ConnectState state);
  void sig_onLogOut(int reason);
  void sig_onSetPersonInfo(int reason, qulonglong version);
  void sig_onGetPersonInfo(int reason, Agent_PersonInfo personInfo);
  void sig_onPublishPresence(int reason);
  void sig_onGetUserState(int reason, QList<Agent_PersonState> listUserState);
  void sig_onReceiveFriendsPublishPresence(QList<Agent_PersonState> listUserState);

 public Q_SLOTS:
  void slot_initAgent();
  void slot_setServerEnvType(QString ServerXmlFileName, int nEnvType);
  void slot_setInternalDNS(bool enable, QString dns, int port);
  void slot_login(Agent_LoginRequest request);
  void slot_logout();
  void slot_publishPresenceQZ(int type, int subtype, QString userdata);
  void slot_setPersonInfo(Agent_PersonInfo request);
  void slot_getPersonInfo(QString username);
  void slot_getUserState(QList<QString> listMember);
  void slot_uninitSDK();

 private:
  SDK_Agent();
  void clearUserStateQuery();

  enum { kLoginTexts = 6 };
  char loginTexts_[kLoginTexts][MXSDK_LOGIN_TEXT] = {};
  MXLoginInfo login_ = {};
  // The names of the last user-state query: the library may read them
  // until the next query or the uninitialisation.
  std::vector<QByteArray> stateNames_;
  std::vector<const char*> stateNamePointers_;
};
