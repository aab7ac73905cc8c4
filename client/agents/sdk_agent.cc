/*
 * Turns Qt requests into calls on the IM library. Each request signal is connected to a slot of
 * this same object, which converts the strings to bytes, makes one library call and at most logs
 * its return code. Initialisation has to come first: it starts the library and moves the object to
 * the worker thread, after which requests emitted elsewhere are queued there. The login texts and
 * the queried names are kept in members, because the library is handed pointers to them.
 */
#include "agents/sdk_agent.h"

#include <cstring>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QThread>

#include "agents/agent_thread_mgr.h"
#include "agents/sdk_callback_proxy.h"
#include "agents/voip_agent.h"
#include "mxsdk/mx_call.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"

namespace {

// Indexes loginTexts_, and must keep the order of the texts array in slot_login, which is copied
// across by position.
enum LoginText { kUserId, kText2, kAppId, kAppToken, kText5, kText6 };

}  // namespace

// Nothing here deletes the agent, so the destructor does not run at process exit by itself.
SDK_Agent* SDK_Agent::instance() {
  static SDK_Agent* agent = new SDK_Agent;
  return agent;
}

SDK_Agent::SDK_Agent() {
  // A queued signal copies its arguments through the meta-type system, so these types must be
  // registered before the first request crosses threads.
  qRegisterMetaType<Agent_LoginRequest>("Agent_LoginRequest");
  qRegisterMetaType<Agent_PersonInfo>("Agent_PersonInfo");
  qRegisterMetaType<Agent_ConnectState>("Agent_ConnectState");
  qRegisterMetaType<Agent_PersonState>("Agent_PersonState");
  qRegisterMetaType<QList<Agent_PersonState>>("QList<Agent_PersonState>");
  qRegisterMetaType<QList<QString>>("QList<QString>");
  // Default connections choose at each emit: a direct call while the emitter is on the object's
  // own thread, queued once slot_initAgent has moved it.
  connect(this, &SDK_Agent::sig_InitAgent, this, &SDK_Agent::slot_initAgent);
  connect(this, &SDK_Agent::sig_setServerEnvType, this, &SDK_Agent::slot_setServerEnvType);
  connect(this, &SDK_Agent::sig_setInternalDNS, this, &SDK_Agent::slot_setInternalDNS);
  connect(this, &SDK_Agent::sig_login, this, &SDK_Agent::slot_login);
  connect(this, &SDK_Agent::sig_logout, this, &SDK_Agent::slot_logout);
  connect(this, &SDK_Agent::sig_publishPresenceQZ, this, &SDK_Agent::slot_publishPresenceQZ);
  connect(this, &SDK_Agent::sig_setPersonInfo, this, &SDK_Agent::slot_setPersonInfo);
  connect(this, &SDK_Agent::sig_getPersonInfo, this, &SDK_Agent::slot_getPersonInfo);
  connect(this, &SDK_Agent::sig_getUserState, this, &SDK_Agent::slot_getUserState);
  connect(this, &SDK_Agent::sig_uninitSDK, this, &SDK_Agent::slot_uninitSDK);
  // The record points into member buffers, so these addresses are set once; a sign-in rewrites
  // only the bytes behind them.
  login_.userId = loginTexts_[kUserId];
  login_.text2 = loginTexts_[kText2];
  login_.appId = loginTexts_[kAppId];
  login_.appToken = loginTexts_[kAppToken];
  login_.text5 = loginTexts_[kText5];
  login_.text6 = loginTexts_[kText6];
}

// The body runs before the members are destroyed, so the library is down before its login and name
// buffers go.
SDK_Agent::~SDK_Agent() { MXSDK_UnInitialize(); }

void SDK_Agent::slot_initAgent() {
  const QString folder = getDataPath() + "custom/logs/";
  QDir().mkpath(folder);
  // The time is written with dashes, as in SdkLog_2030-01-31_09-05-07.txt, since Windows file
  // names cannot hold colons.
  QString path = folder + QString("SdkLog_%1.txt")
                              .arg(QDateTime::currentDateTime().toString("yyyy-MM-dd_hh-mm-ss"));
  qDebug().noquote() << "Before_Log_Path = " + path;
  path.replace('/', '\\');
  qDebug().noquote() << "After_Log_Path = " + path;
  SetTraceFlag(CSettingManager::instance()->getLogLevel(), path.toUtf8().constData());
  const int ret = MXSDK_Initialize();
  qDebug() << "__________initializeSDK__________";
  Voip_Agent* voip = Voip_Agent::instance();
  Q_EMIT voip->sig_setCodecEnabled(10, false);
  Q_EMIT voip->sig_setCodecRed(1);
  Q_EMIT voip->sig_setCodecNack(false, false);
  if (ret != 0)
    qDebug() << QString("initializeSDK error,ret:%1").arg(ret);
  QThread* thread = AgentThreadMgr::agentThread();
  // An object can be moved only from the thread it lives on; a repeated initialisation already
  // runs on the worker and skips this.
  if (this->thread() != thread)
    moveToThread(thread);
  thread->start(QThread::InheritPriority);
}

void SDK_Agent::slot_setServerEnvType(QString ServerXmlFileName, int nEnvType) {
  const int ret = SetServerEnvType(nEnvType, ServerXmlFileName.toUtf8().constData());
  qDebug() << "SDK_Agent::slot_setServerEnvType" << ret;
}

void SDK_Agent::slot_setInternalDNS(bool enable, QString dns, int port) {
  const int ret = SetInternalDNS(enable, dns.toUtf8().constData(), port, 0);
  qDebug() << "SDK_Agent::slot_setInternalDNS" << ret;
}

void SDK_Agent::slot_login(Agent_LoginRequest request) {
  const QByteArray texts[kLoginTexts] = {request.userId.toUtf8(), request.text2.toUtf8(),
                                         request.appId.toUtf8(),  request.appToken.toUtf8(),
                                         request.text5.toUtf8(),  request.text6.toUtf8()};
  // A cut user id or token would sign in as someone else or fail later
  // for no visible reason; the values themselves stay out of the log.
  for (int i = 0; i < kLoginTexts; ++i) {
    // Sizes are in UTF-8 bytes, not characters, and the last byte is kept for the terminating
    // zero. Refusing here leaves the previous record untouched.
    if (texts[i].size() >= MXSDK_LOGIN_TEXT) {
      qDebug() << "SDK_Agent::slot_login refused: login text" << i + 1 << "is longer than"
               << MXSDK_LOGIN_TEXT - 1 << "bytes";
      return;
    }
  }
  SDK_CallBackProxy::instance()->registerCallBacks();
  login_.loginType = request.loginType;
  for (int i = 0; i < kLoginTexts; ++i) {
    // Clearing the whole buffer ends the text and removes old tails: "alice" over "roberta" would
    // otherwise read "aliceta".
    std::memset(loginTexts_[i], 0, MXSDK_LOGIN_TEXT);
    std::memcpy(loginTexts_[i], texts[i].constData(), size_t(texts[i].size()));
  }
  const int ret = Login(&login_);
  qDebug() << "SDK_Agent::slot_login" << ret;
}

void SDK_Agent::slot_logout() {
  // Called directly rather than by signal, so that the presence goes out before Logout.
  slot_publishPresenceQZ(2, 0, QString());
  qDebug() << "SDK_Agent::slot_logout";
  Logout();
}

void SDK_Agent::slot_publishPresenceQZ(int type, int subtype, QString userdata) {
  MXMatchKey key = 0;
  // Unlike the other texts here, userdata goes in the local 8-bit encoding. The key is dropped on
  // return.
  PublishPresence_QZ(&key, type, subtype, userdata.toLocal8Bit().constData());
}

void SDK_Agent::slot_setPersonInfo(Agent_PersonInfo request) {
  MXPersonInfo info;
  std::memset(&info, 0, sizeof(info));
  info.value1 = request.value1;
  info.value2 = request.value2;
  info.value3 = request.value3;
  mxsdk::WriteField(info.text1, request.text1.toUtf8().toStdString());
  mxsdk::WriteField(info.text2, request.text2.toUtf8().toStdString());
  mxsdk::WriteField(info.text3, request.text3.toUtf8().toStdString());
  MXMatchKey key = 0;
  SetPersonInfo(&key, &info);
}

void SDK_Agent::slot_getPersonInfo(QString username) {
  MXMatchKey key = 0;
  GetPersonInfo(&key, username.toUtf8().constData());
}

void SDK_Agent::slot_getUserState(QList<QString> listMember) {
  if (listMember.isEmpty())
    return;
  // Reached only for a non-empty list, so an empty request leaves the previous query's names in
  // place.
  clearUserStateQuery();
  for (const QString& member : listMember)
    stateNames_.push_back(member.toUtf8());
  // Points at the stored arrays, not at temporaries; for bob and alice the library gets two
  // pointers and the count 2.
  for (const QByteArray& name : stateNames_)
    stateNamePointers_.push_back(name.constData());
  MXMatchKey key = 0;
  GetUserState(&key, stateNamePointers_.data(), int(stateNamePointers_.size()));
}

void SDK_Agent::clearUserStateQuery() {
  // Pointers go first, so none outlives the bytes it refers to.
  stateNamePointers_.clear();
  stateNames_.clear();
}

void SDK_Agent::slot_uninitSDK() {
  MXSDK_UnInitialize();
  // The token has no use once the library is down.
  std::memset(loginTexts_[kAppToken], 0, MXSDK_LOGIN_TEXT);
  clearUserStateQuery();
}
