// The meeting service's live streams of a room: one registered, one ended,
// the room's list, and the room's default publish address. Their replies
// are read by the dispatch in http_handle.cc.

#include <QDebug>

#include "http/http_handle.h"

void CHttpHandle::http_create_user_live(QString url,
                                        QString token,
                                        QString room_id,
                                        QString creator_id,
                                        QString liver_name) {
  type_ = HTTP_REQ_CREATE_LIVE;
  qDebug().noquote() << "http_create_user_live,site=" + url + ",room_id=" + room_id +
                            ",creator_id" + creator_id;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/live/createUserLive",
       {{"accessToken", token},
        {"room_id", room_id},
        {"creator_id", creator_id},
        {"liver_name", liver_name}});
}

void CHttpHandle::http_destroy_user_live(QString url,
                                         QString room_id,
                                         QString liver_id) {
  type_ = HTTP_REQ_DESTROY_LIVE;
  qDebug().noquote() << "http_destroy_user_live,site=" + url + ",room_id=" + room_id +
                            ",liver_id" + liver_id;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/live/destroyLive",
       {{"room_id", room_id}, {"liver_id", liver_id}});
}

void CHttpHandle::http_getlive_by_roomid(QString url, QString room_id) {
  type_ = HTTP_REQ_LIVE_BY_ROOM;
  qDebug().noquote() << "http_getlive_by_roomid,site=" + url + ",room_id=" + room_id;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/live/getLiveByRoomId", {{"room_id", room_id}});
}

void CHttpHandle::http_get_def_pub_url(QString url,
                                       QString session_id,
                                       QString room_id) {
  type_ = HTTP_REQ_DEFAULT_PUBLISH_URL;
  qDebug().noquote() << "http_get_def_pub_url,site=" + url + ",room_id=" + room_id;
  // No check of the base address here: an empty one goes out as it is and
  // comes back as a failed transfer.
  send(type_, url, "/nyx2api/v1/liver/get_default_publish_url",
       {{"session_id", session_id}, {"room_id", room_id}});
}
