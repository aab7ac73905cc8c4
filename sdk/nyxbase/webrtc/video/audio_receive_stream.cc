/*
 * Turns the configuration of an incoming audio stream into one line of text, the outer ToString()
 * embedding the RTP part; the call logs it when it creates such a stream.
 */
#include "webrtc/video/audio_receive_stream.h"

#include <sstream>

namespace webrtc {

std::string AudioReceiveStream::Config::Rtp::ToString() const {
  std::stringstream ss;
  ss << "{remote_ssrc: " << remote_ssrc;
  ss << ", extensions: [";
  for (size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0)
      ss << ", ";
    ss << extensions[i].ToString();
  }
  ss << "]}";
  return ss.str();
}

std::string AudioReceiveStream::Config::ToString() const {
  std::stringstream ss;
  ss << "{rtp: " << rtp.ToString();
  ss << ", voe_channel_id: " << voe_channel_id;
  // A stream without a sync group leaves the field out.
  if (!sync_group.empty())
    ss << ", sync_group: " << sync_group;
  ss << '}';
  return ss.str();
}

}  // namespace webrtc
