#pragma once

// The GUI side of the REST client: code that wants a request emits one of
// these signals; each reaches the request slot of the same name on
// CHttpHandle, queued onto the HTTP thread in emission order. Answers come
// back as CHttpHandle's result signals.

#include <QObject>
#include <QString>

#include "http/http_handle.h"

class HttpSender : public QObject {
  Q_OBJECT
 public:
  static HttpSender* instance();
  HttpSender() = default;

  // Connects every request signal to |handle|'s slot (the process's handle
  // by default). Connecting twice would send every request twice, so a
  // second call does nothing.
  void initConnect(CHttpHandle* handle = nullptr);

 Q_SIGNALS:
  void sig_http_login_request(QString user, QString pwd, QString url);
  void sig_http_relogin_request(QString user, QString pwd, QString url);
  void sig_http_check_update_request(QString sel_version,
                                     QString site_id,
                                     QString app_scheme,
                                     QString url);
  void sig_http_define_info_request(QString url,
                                    QString sel_version,
                                    QString site_id,
                                    uint32 timestamp = 0);
  void sig_http_room_pass_validate(QString url, QString room_id, QString password);
  void sig_http_room_lock(QString url, QString room_id, QString seesion_id, bool is_lock);
  void sig_http_refresh_session(QString url, QString session_id, QString token);
  void sig_requestRoomToken(QString url, QString roomId, QString name);
  void sig_requestParams(QString url,
                         QString roomId,
                         bool check_master,
                         QString seesion_id,
                         bool isLgoin);
  void sig_loginbySessionid(QString url, QString session_id);
  void sig_http_search_outgoing_devs(QString url,
                                     QString site_id,
                                     QString proto_ty,
                                     QString tag,
                                     QString count);
  void sig_http_get_enum_bit_data(QString url);
  void sig_http_invite_outgoing_devs(QString url,
                                     QString site_id,
                                     QString dev_id,
                                     QString room_id,
                                     QString token);
  void sig_getInvitedList(QString url, QString user_id, QString session_id);
  void sig_inviteDevice(QString url,
                        QString token,
                        QString room_id,
                        QString userid,
                        QString call_id,
                        QString addr);
  void sig_getInviteStatus(QString url,
                           QString session_id,
                           QString room_id,
                           QString call_id);
  void sig_getInviteTypes(QString url);
  void sig_createUserLive(QString url,
                          QString token,
                          QString room_id,
                          QString creator_id,
                          QString liver_name);
  void sig_destroyUserLive(QString url, QString room_id, QString liver_id);
  void sig_getLiveByRoomid(QString url, QString room_id);
  void sig_getDefPubUrl(QString url, QString session_id, QString room_id);

  void sig_http_check_evninfo_request(QString userId, QString url, bool value);
  void sig_http_environmentInfo_request(QString userId, QString url, bool value);
  void sig_http_auth_request(QString loginWith,
                                 QString userName,
                                 QString password,
                                 QString url);
  void sig_http_roomtoken_request(QString access, QString secret, QString url);
  void sig_http_getHardwareCode_request(QString userId,
                                        QString userName,
                                        QString code,
                                        QString url);
  void sig_http_AddressBook_request(QString userId, QString password, QString url);
  void sig_http_dicconnect_request(QString confId,
                                   QString userId,
                                   QString userName,
                                   int idType,
                                   QString url);
  void sig_http_ExtendDuration_request(QString confId,
                                       int maxDuration,
                                       int minDuration,
                                       QString url);
  void sig_http_feedback_request(int selectType,
                                 QString content,
                                 QStringList pic,
                                 QString url);
  void sig_http_UploadLog_request(int selectType,
                                  QString content,
                                  QStringList pic,
                                  QString url);

 private:
  bool connected_ = false;
};
