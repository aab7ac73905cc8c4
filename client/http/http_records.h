#pragma once

// The reply records of the meeting service's sign-in, session, version,
// site-look, password and lock requests. Each is a value type carried by
// its result signal; ret is the service's result code (0: granted, -1 after
// a failed parse, else the refusal or the network error number).

#include <QMetaType>
#include <QString>
#include <QStringList>

// Sign-in, re-sign-in and sign-in by session.
struct LoginRespond {
  int ret = -1;
  QString room_token;
  QString session_id;
  QString name;
  QString user_id;  // the service's integer as decimal text
  QString room_id;
  QString site_id;  // the service's integer as decimal text
  QStringList room_servers;
  QString msg;
};

struct RoomToken {
  int ret = -1;
  QString room_token;
  QStringList room_servers;
  QString name;
  QString room_id;
  QString user_id;
  QString site_id;
  QString msg;
};

// The version check.
struct UpdateInfo {
  int ret = -1;
  bool must_upgrade = false;
  bool need_upgrade = false;
  QString msg;
  QString download_url;  // kept for the record's form; no reply fills it
  QString last_version;
};

// The site's own look.
struct UserDefInfo {
  int ret = -1;
  QString msg;
  QString company_name;
  QString company_info;
  QString version;
  bool is_defined = false;
  QStringList setting_list;
  QStringList image_list;
};

struct RefreshSession {
  int ret = -1;
  QString msg;
};

struct PassValidate {
  int ret = -1;
  QString msg;
};

struct RoomLock {
  int ret = -1;
  QString msg;
};

// The account platform's view of the environment and of the signed-in
// user. Numbers of the platform's profile are kept as decimal text.
struct PBS_UserInfo {
  QString StatusMsg;
  QString UserId;
  QString AppId;
  QString AppToken;
  QString AccountSid;
  QString AccountToken;
  int LoginWith = 0;
  QStringList ConnectorAddrs;
  QStringList LvsAddrs;
  QStringList FileServerAddrs;
  QStringList WbssAddrs;
  QString VexaHubAccessKey;
  QString VexaHubSecretKey;
  QString ClientSecretKey;
  QString NickName;
  QString PhotoUrl;
  QString HeadPath;
  QString HeadMd5;
  QString Gender;
  QString UpdatedAt;
  QString Mobile;
  QString FirstLogin;
  QString Email;
  QString UserType;
  QString CompanyId;
};

Q_DECLARE_METATYPE(LoginRespond)
Q_DECLARE_METATYPE(RoomToken)
Q_DECLARE_METATYPE(UpdateInfo)
Q_DECLARE_METATYPE(UserDefInfo)
Q_DECLARE_METATYPE(RefreshSession)
Q_DECLARE_METATYPE(PassValidate)
Q_DECLARE_METATYPE(RoomLock)
Q_DECLARE_METATYPE(PBS_UserInfo)

// Registers the records above and ParamInfo under their own names, in the
// order the start-up needs; safe to call more than once.
void registerHttpMetaTypes();
