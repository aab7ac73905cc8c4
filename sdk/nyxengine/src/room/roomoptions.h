#pragma once

// The options of a room: each field is set or not; an unset integer reads
// 0 and an unset flag false. A new room starts with the defaults below.

#include <stdint.h>

#include <optional>
#include <string>

namespace rtcimp {

struct RoomOptions {
  std::optional<bool> ro_auto_rejoin = true;
  std::optional<bool> ro_media_use_dtls = true;
  std::optional<bool> ro_drop_recv_media = false;
  std::optional<bool> ro_mixer_buffering = true;  // option 7
  std::optional<int32_t> ro_signal_reconnect_max_times = 2;
  std::optional<int32_t> ro_signal_reconnect_interval = 2000;
  std::optional<int32_t> ro_rejoin_timeout;
  std::optional<int32_t> ro_default_camera_type = 0;
  std::optional<std::string> ro_audio_codec;
  std::optional<bool> statistics = false;
  std::optional<bool> ro_audio_auto_subscribe = true;

  static bool flag(const std::optional<bool>& field) {
    return field.value_or(false);
  }
  static int32_t number(const std::optional<int32_t>& field) {
    return field.value_or(0);
  }
};

}  // namespace rtcimp
