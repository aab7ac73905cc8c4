// The meeting service's outgoing devices and invitations: the device
// registry's search and protocol types, a device invited into a room, a
// typed address called into it and the call's state, the kinds of address
// that may be called, and the rooms the signed-in user is invited to. Their
// replies are read by the dispatch in http_handle.cc.

#include <QDebug>
#include <QRegularExpression>

#include "http/http_handle.h"

namespace {

// A called address as it may be logged: a user name and password in it
// (a camera's "rtsp://user:password@host/...") masked.
QString loggedCallAddress(const QString& addr) {
  static const QRegularExpression credentials("^([A-Za-z][A-Za-z0-9+.-]*://)[^/?#]*@");
  return QString(addr).replace(credentials, "\\1***@");
}

}  // namespace

void CHttpHandle::http_search_outgoing_devs(QString url,
                                            QString site_id,
                                            QString proto_ty,
                                            QString tag,
                                            QString count) {
  type_ = HTTP_REQ_SEARCH_OUTGOING_DEVS;
  // The service takes no tag or count; they are only noted here.
  qDebug().noquote() << "search_outgoing_devs,site=" + url + ",site_id=" + site_id +
                            ",proto_type=" + proto_ty + ",tag=" + tag +
                            ",count=" + count;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/device/search_outgoing_devices",
       {{"site_id", site_id}, {"proto_type", proto_ty}});
}

void CHttpHandle::http_get_enum_bit_data(QString url) {
  type_ = HTTP_REQ_ENUM_BIT_DATA;
  qDebug().noquote() << "get_enum_bit_data,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/device/get_enum_bit_data", {});
}

void CHttpHandle::http_invite_outgoing_devs(QString url,
                                            QString site_id,
                                            QString dev_id,
                                            QString room_id,
                                            QString token) {
  type_ = HTTP_REQ_INVITE_OUTGOING_DEV;
  qDebug().noquote() << "invite_outgoing_devs,site=" + url + ",site_id=" + site_id +
                            ",dev_id=" + dev_id + ",room_id=" + room_id;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/device/invite_outgoing_device",
       {{"site_id", site_id},
        {"device_id", dev_id},
        {"room_id", room_id},
        {"access_token", token}});
}

void CHttpHandle::http_get_invited_list(QString url,
                                        QString user_id,
                                        QString session_id) {
  type_ = HTTP_REQ_INVITED_LIST;
  qDebug().noquote() << "get_invited_list,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/room/get_invited_list",
       {{"user_id", user_id}, {"session_id", session_id}});
}

void CHttpHandle::http_invite_device(QString url,
                                     QString token,
                                     QString room_id,
                                     QString userid,
                                     QString call_id,
                                     QString addr) {
  type_ = HTTP_REQ_INVITE_DEVICE;
  qDebug().noquote() << "invite_device,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  const QString path = "/nyx2api/v1/room/invite_device";
  const QList<Field> shown{{"room_id", room_id}, {"user_id", userid}, {"call_id", call_id}};
  // The logged address leaves the access token and the called address's
  // credentials out.
  qDebug().noquote() << "INVITE_DEVICE url"
                     << url + path +
                            encodedQuery(shown + QList<Field>{{"addr", loggedCallAddress(addr)}});
  send(type_, url, path,
       QList<Field>{{"access_token", token}} + shown + QList<Field>{{"addr", addr}});
}

void CHttpHandle::http_get_invite_status(QString url,
                                         QString session_id,
                                         QString room_id,
                                         QString call_id) {
  type_ = HTTP_REQ_INVITE_STATUS;
  qDebug().noquote() << "get_invite_status,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  const QString path = "/nyx2api/v1/room/get_invite_status";
  const QList<Field> shown{{"room_id", room_id}, {"call_id", call_id}};
  // The logged address leaves the session id out.
  qDebug().noquote() << "GET_INVITE_STATUS url" << url + path + encodedQuery(shown);
  send(type_, url, path, QList<Field>{{"session_id", session_id}} + shown);
}

void CHttpHandle::http_get_invite_types(QString url) {
  type_ = HTTP_REQ_INVITE_TYPES;
  qDebug().noquote() << "get_invite_types,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/room/get_invite_types", {});
}
