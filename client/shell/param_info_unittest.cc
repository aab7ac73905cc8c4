#include "shell/param_info.h"

#include <QVariant>

#include "gtest/gtest.h"

namespace {

// The initial record is what a reply without the optional keys leaves: the
// host's sharing, inviting, chat, live and whiteboard on, the participants'
// off, and no phone invitations for anyone.
TEST(ParamInfoTest, StartsWithTheInitialValuesOfEveryField) {
  const ParamInfo p;
  EXPECT_EQ(-1, p.ret);
  EXPECT_TRUE(p.msg.isEmpty());
  const struct {
    const char* name;
    bool value;
    bool expected;
  } flags[] = {
      {"is_auto_record", p.is_auto_record, false},
      {"have_dicom", p.have_dicom, false},
      {"force_used", p.force_used, false},
      {"only_host_desktop_share", p.only_host_desktop_share, false},
      {"only_host_invite_device", p.only_host_invite_device, false},
      {"is_have_password", p.is_have_password, false},
      {"is_lock", p.is_lock, false},
      {"network_status", p.network_status, false},
      {"is_cloud_record", p.is_cloud_record, false},
      {"is_white_board", p.is_white_board, false},
      {"is_host_video_on", p.is_host_video_on, false},
      {"is_host_audio_on", p.is_host_audio_on, false},
      {"is_user_video_on", p.is_user_video_on, false},
      {"is_user_audio_on", p.is_user_audio_on, false},
      {"is_meeting_code_on", p.is_meeting_code_on, true},
      {"is_host_invite_device_on", p.is_host_invite_device_on, true},
      {"is_user_invite_device_on", p.is_user_invite_device_on, false},
      {"is_host_phone_call_on", p.is_host_phone_call_on, false},
      {"is_user_phone_call_on", p.is_user_phone_call_on, false},
      {"is_host_desktop_share_on", p.is_host_desktop_share_on, true},
      {"is_user_desktop_share_on", p.is_user_desktop_share_on, false},
      {"is_have_chat", p.is_have_chat, true},
      {"is_have_inviting", p.is_have_inviting, true},
      {"is_host_have_liver", p.is_host_have_liver, true},
      {"is_user_have_liver", p.is_user_have_liver, false},
      {"is_host_white_board_on", p.is_host_white_board_on, true},
      {"is_user_white_board_on", p.is_user_white_board_on, false},
      {"is_show_text", p.is_show_text, false},
      {"force_use_site_params", p.force_use_site_params, false},
      {"is_remote_control_on", p.is_remote_control_on, false},
      {"is_auto_avc_mode", p.is_auto_avc_mode, false},
  };
  for (const auto& f : flags)
    EXPECT_EQ(f.expected, f.value) << f.name;
  for (const QString* text :
       {&p.video_codec, &p.audio_codec, &p.resolution, &p.videoquality_gallery,
        &p.videoquality_center, &p.videoquality_thumbnail, &p.record_kind,
        &p.room_password})
    EXPECT_TRUE(text->isEmpty());
  for (int number : {p.frame_rate, p.max_bandwidth, p.min_bandwidth,
                     p.singlescreen_maxuser_gallery, p.room_type})
    EXPECT_EQ(0, number);
  for (int number :
       {p.network_data.sampling_time, p.network_data.sampling_count,
        p.network_data.loss_scale, p.network_data.signal_level,
        p.network_data.packet_loss_ratio})
    EXPECT_EQ(0, number);
}

TEST(ParamInfoTest, TravelsByValueInAVariant) {
  registerParamInfoMetaType();
  registerParamInfoMetaType();
  ParamInfo p;
  p.ret = 0;
  p.resolution = "1280*720";
  p.network_data.loss_scale = 30;
  const QVariant v = QVariant::fromValue(p);
  p.resolution.clear();
  const ParamInfo copy = v.value<ParamInfo>();
  EXPECT_EQ(0, copy.ret);
  EXPECT_EQ(QString("1280*720"), copy.resolution);
  EXPECT_EQ(30, copy.network_data.loss_scale);
  EXPECT_EQ(QMetaType::type("ParamInfo"), qMetaTypeId<ParamInfo>());
}

}  // namespace
