#pragma once

// The reply records of the meeting service's sign-in, session, version,
// site-look, password, lock, outgoing-device, invitation and live-stream
// requests. Each is a value type carried by its result signal; ret is the
// service's result code (0: granted, -1 after a failed parse, else the
// refusal or the network error number).

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/records/invite_meeting_info.h"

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

// One device of the service's registry of devices it can call.
struct OutgoingDevice {
  QString id;       // the service's integer as decimal text
  QString name;
  QString site_id;  // the service's integer as decimal text
  QString device_type;
  int protocol_type = 0;

  bool operator==(const OutgoingDevice& o) const {
    return id == o.id && name == o.name && site_id == o.site_id &&
           device_type == o.device_type && protocol_type == o.protocol_type;
  }
  bool operator!=(const OutgoingDevice& o) const { return !(*this == o); }
};

struct OutgoingDevs {
  int ret = -1;
  QString msg;
  QVector<OutgoingDevice> devices;
};

// The protocol types' names and numbers.
struct EnumBitData {
  int ret = -1;
  QString msg;
  QMap<QString, int> proto_type;
};

struct InviteDevRespond {
  int ret = -1;
  QString msg;
  QString device_id;  // the service's integer as decimal text
};

struct GetInviteListRespond {
  int ret = -1;
  QString msg;
  QList<InviteMeetingInfo> rooms;
};

// A called address and its state: status 0 is no outcome yet, 1 success,
// anything else a failure. Unlike the other records these start at ret 0.
struct InviteDevice {
  int ret = 0;
  QString msg;
  QString call_id;
  QString user_id;
  int status = 0;
};

struct InviteStatus {
  int ret = 0;
  QString msg;
  QString call_id;
  QString user_id;
  int status = 0;
};

// The kinds of address that may be called, by name, and their numbers.
struct InviteTypes {
  int ret = -1;
  QString msg;
  QMap<QString, int> types;
};

struct CreateLiveRespond {
  int ret = -1;
  QString msg;
  QString id;
  QString rtmp_url;
  QString hls_url;
  QString publish_url;
};

struct DestroyLiveRespond {
  int ret = -1;
  QString msg;
};

// One live stream of a room.
struct LiveStreamInfo {
  QString id;
  QString room_id;
  QString rtmp_url;
  QString hls_url;
};

struct GetRoomLiveRespond {
  int ret = -1;
  QString msg;
  QList<LiveStreamInfo> lives;
};

struct GetDefPubUrlRespond {
  int ret = -1;
  QString msg;
  QString publishurl;
  QString rtmpurl;
  QString hlsurl;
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
Q_DECLARE_METATYPE(OutgoingDevs)
Q_DECLARE_METATYPE(EnumBitData)
Q_DECLARE_METATYPE(InviteDevRespond)
Q_DECLARE_METATYPE(GetInviteListRespond)
Q_DECLARE_METATYPE(InviteDevice)
Q_DECLARE_METATYPE(InviteStatus)
Q_DECLARE_METATYPE(InviteTypes)
Q_DECLARE_METATYPE(CreateLiveRespond)
Q_DECLARE_METATYPE(DestroyLiveRespond)
Q_DECLARE_METATYPE(GetRoomLiveRespond)
Q_DECLARE_METATYPE(GetDefPubUrlRespond)

// Registers the records above and ParamInfo under their own names, in the
// order the start-up needs; safe to call more than once.
void registerHttpMetaTypes();
