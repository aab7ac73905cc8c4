#include "http/http_sender.h"

#include <QDebug>

HttpSender* HttpSender::instance() {
  static HttpSender* sender = new HttpSender;
  return sender;
}

void HttpSender::initConnect(CHttpHandle* handle) {
  if (connected_) {
    qWarning() << "initConnect called again; the requests stay connected once";
    return;
  }
  connected_ = true;
  CHttpHandle* h = handle ? handle : CHttpHandle::instance();
  qDebug() << "initConnect b";
  connect(this, &HttpSender::sig_http_login_request, h,
          &CHttpHandle::http_login_request);
  connect(this, &HttpSender::sig_http_relogin_request, h,
          &CHttpHandle::http_relogin_request);
  connect(this, &HttpSender::sig_http_check_update_request, h,
          &CHttpHandle::http_check_update_request);
  connect(this, &HttpSender::sig_http_define_info_request, h,
          &CHttpHandle::http_define_info_request);
  connect(this, &HttpSender::sig_http_room_pass_validate, h,
          &CHttpHandle::http_room_pass_validate);
  connect(this, &HttpSender::sig_http_room_lock, h,
          &CHttpHandle::http_room_lock);
  connect(this, &HttpSender::sig_http_refresh_session, h,
          &CHttpHandle::http_refresh_session);
  connect(this, &HttpSender::sig_requestRoomToken, h,
          &CHttpHandle::requestRoomToken);
  connect(this, &HttpSender::sig_requestParams, h,
          &CHttpHandle::requestParams);
  connect(this, &HttpSender::sig_loginbySessionid, h,
          &CHttpHandle::http_login_by_session);
  connect(this, &HttpSender::sig_http_search_outgoing_devs, h,
          &CHttpHandle::http_search_outgoing_devs);
  connect(this, &HttpSender::sig_http_get_enum_bit_data, h,
          &CHttpHandle::http_get_enum_bit_data);
  connect(this, &HttpSender::sig_http_invite_outgoing_devs, h,
          &CHttpHandle::http_invite_outgoing_devs);
  connect(this, &HttpSender::sig_getInvitedList, h,
          &CHttpHandle::http_get_invited_list);
  connect(this, &HttpSender::sig_inviteDevice, h, &CHttpHandle::http_invite_device);
  connect(this, &HttpSender::sig_getInviteStatus, h,
          &CHttpHandle::http_get_invite_status);
  connect(this, &HttpSender::sig_getInviteTypes, h,
          &CHttpHandle::http_get_invite_types);
  connect(this, &HttpSender::sig_createUserLive, h,
          &CHttpHandle::http_create_user_live);
  connect(this, &HttpSender::sig_destroyUserLive, h,
          &CHttpHandle::http_destroy_user_live);
  connect(this, &HttpSender::sig_getLiveByRoomid, h,
          &CHttpHandle::http_getlive_by_roomid);
  connect(this, &HttpSender::sig_getDefPubUrl, h, &CHttpHandle::http_get_def_pub_url);
  // The meeting service's requests above, the account platform's below.
  qDebug() << "initConnect e";
  connect(this, &HttpSender::sig_http_check_evninfo_request, h,
          &CHttpHandle::http_check_evn_info_request);
  connect(this, &HttpSender::sig_http_environmentInfo_request, h,
          &CHttpHandle::http_get_environmentInfo_request);
  connect(this, &HttpSender::sig_http_auth_request, h,
          &CHttpHandle::http_get_auth_request);
  connect(this, &HttpSender::sig_http_roomtoken_request, h,
          &CHttpHandle::http_roomtoken_request);
  connect(this, &HttpSender::sig_http_getHardwareCode_request, h,
          &CHttpHandle::http_getHardwareCode_request);
  connect(this, &HttpSender::sig_http_AddressBook_request, h,
          &CHttpHandle::http_get_AddressBook_request);
  connect(this, &HttpSender::sig_http_dicconnect_request, h,
          &CHttpHandle::http_dicconnect_request);
  connect(this, &HttpSender::sig_http_ExtendDuration_request, h,
          &CHttpHandle::http_ExtendDuration_request);
  connect(this, &HttpSender::sig_http_feedback_request, h,
          &CHttpHandle::http_feedback_request);
  connect(this, &HttpSender::sig_http_UploadLog_request, h,
          &CHttpHandle::http_UploadLog_request);
}
