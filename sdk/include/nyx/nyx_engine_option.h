#pragma once

// The numbers of the engine's options (INYXEngine::setOption and
// getOption). The engine keeps some itself and hands the rest to the base
// layer of nyxbase: 12, 25 to 28 and 39 to the base option block, 14 to 23,
// 29 to 38, 2000 and 2001 to rtcimp::RTCOption.

namespace vexo {
namespace nyx {

enum EngineOption : int {
  eo_camera_front_back = 0,
  eo_camera_capability_default = 1,
  eo_video_publish_quality = 2,
  eo_video_ratio = 3,
  eo_video_subscribe_quality = 4,
  eo_video_dual_stream = 5,
  eo_video_codec = 6,
  eo_audio_codec = 7,
  eo_rest_uri = 8,
  eo_media_over_tcp = 9,
  eo_signal_autodetect_proxy = 10,
  eo_video_resolution_16_align = 11,
  eo_video_swap_wh = 12,
  eo_reserved_flags = 13,

  // float, 0.2 to 10.0: gain of played-out and of recorded audio.
  eo_audio_playout_scale = 16,
  eo_audio_record_scale = 17,
  // int, milliseconds.
  eo_audio_delay_offset = 18,
  // bool: audio processing switches.
  eo_audio_aec = 19,
  eo_audio_da_echo = 20,
  eo_audio_ns = 21,
  eo_audio_agc = 22,
  eo_audio_highpass = 23,

  eo_mcu_region = 24,
  eo_media_server_address = 25,
  eo_media_server_port = 26,
  eo_reserved_flag_1 = 27,
  eo_reserved_flag_2 = 28,

  // bool: capturers also deliver their encoded output.
  eo_video_capture_encoded = 29,
  // int: noise suppression strength, 0 low to 3 very high.
  eo_audio_ns_level = 30,
  // bool: captured audio is dumped before and after processing.
  eo_audio_processing_dump = 31,
  // bool: the camera capability table without its last four rows.
  eo_camera_caps_short = 32,
  // int, 1 to 3.
  eo_stored_level = 33,
  // int: H.264 quantiser limits.
  eo_h264_qp_min = 34,
  eo_h264_qp_max = 35,
  // bool: H.264 with temporal layers.
  eo_h264_svc_temporal = 36,
  // bool: decoded video frames go to rendering.
  eo_video_decoded_delivery = 37,
  // bool: audio decoders accept redundant (FEC) decoding.
  eo_audio_fec_decode = 38,
  // text, write only: the SDES key of the sessions started from now on
  // while DTLS is off, 40 Base64 characters (any other text is refused
  // with 1008); empty: the library's own key again. Never read back or
  // logged.
  eo_sdes_key = 39,

  eo_livecast_room_as_caster = 1000,

  // string and int kept for tests.
  eo_test_rtc_string_1 = 2000,
  eo_test_rtc_int_1 = 2001,

  eo_hardware_identifier = 2002,
};

}  // namespace nyx
}  // namespace vexo
