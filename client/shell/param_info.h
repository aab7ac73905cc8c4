#pragma once

// What the meeting web service says about one room: the features on for the
// host and for the other participants, codecs, the capture format, video
// quality of the three view sizes, the gallery size, the room kind, lock and
// password state and the settings of the network-quality watch. Filled by
// the room-parameter request, kept by the settings store, read by the room's
// windows. Every field but ret and msg is named by its key in the reply's
// "data" object.

#include <QMetaType>
#include <QString>

// The settings of the room window's network-quality watch.
struct NetworkData {
  int sampling_time = 0;  // seconds between samples; 0: no timer
  int sampling_count = 0;
  int loss_scale = 0;
  int signal_level = 0;
  int packet_loss_ratio = 0;
};

struct ParamInfo {
  int ret = -1;
  QString msg;
  bool is_auto_record = false;
  bool have_dicom = false;
  bool force_used = false;
  bool only_host_desktop_share = false;
  bool only_host_invite_device = false;
  bool is_have_password = false;
  bool is_lock = false;
  bool network_status = false;
  bool is_cloud_record = false;
  bool is_white_board = false;
  bool is_host_video_on = false;
  bool is_host_audio_on = false;
  bool is_user_video_on = false;
  bool is_user_audio_on = false;
  bool is_meeting_code_on = true;
  bool is_host_invite_device_on = true;
  bool is_user_invite_device_on = false;
  // A reply without these keys offers no phone invitations: nothing the
  // service did not grant is shown.
  bool is_host_phone_call_on = false;
  bool is_user_phone_call_on = false;
  bool is_host_desktop_share_on = true;
  bool is_user_desktop_share_on = false;
  bool is_have_chat = true;
  bool is_have_inviting = true;
  bool is_host_have_liver = true;
  bool is_user_have_liver = false;
  bool is_host_white_board_on = true;
  bool is_user_white_board_on = false;
  bool is_show_text = false;
  bool force_use_site_params = false;
  bool is_remote_control_on = false;
  bool is_auto_avc_mode = false;
  QString video_codec;
  QString audio_codec;
  QString resolution;  // "1280*720"
  QString videoquality_gallery;
  QString videoquality_center;
  QString videoquality_thumbnail;
  QString record_kind;
  QString room_password;
  int frame_rate = 0;
  int max_bandwidth = 0;
  int min_bandwidth = 0;
  int singlescreen_maxuser_gallery = 0;
  int room_type = 0;  // bit set; 8 is tested by the room window
  NetworkData network_data;
};

Q_DECLARE_METATYPE(ParamInfo)

// Registers ParamInfo for queued signals; safe to call more than once.
void registerParamInfoMetaType();
