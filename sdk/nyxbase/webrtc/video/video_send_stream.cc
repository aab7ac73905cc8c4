/*
 * Writes a send stream's configuration as one line of nested text for logs: Config::ToString calls
 * the ToString of its encoder settings and RTP part, and the latter those of RTX, FEC and the
 * extensions. The methods change nothing.
 */
#include "webrtc/video/video_send_stream.h"

#include <sstream>

namespace webrtc {

namespace {

// Writes items separated by ", " with no trailing separator: 1, 2 and 3 give "1, 2, 3", and an
// empty list gives nothing between the caller's brackets. The element type needs a stream
// operator.
template <class T>
void AppendList(std::stringstream* ss, const std::vector<T>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      *ss << ", ";
    *ss << items[i];
  }
}

}  // namespace

std::string VideoSendStream::Config::EncoderSettings::ToString() const {
  std::stringstream ss;
  ss << "{payload_name: " << payload_name;
  ss << ", payload_type: " << payload_type;
  ss << ", encoder: " << (encoder ? "(VideoEncoder)" : "nullptr");
  ss << '}';
  return ss.str();
}

std::string VideoSendStream::Config::Rtp::Rtx::ToString() const {
  std::stringstream ss;
  ss << "{ssrcs: [";
  AppendList(&ss, ssrcs);
  ss << ']';
  ss << ", payload_type: " << payload_type;
  ss << '}';
  return ss.str();
}

std::string VideoSendStream::Config::Rtp::ToString() const {
  std::stringstream ss;
  ss << "{ssrcs: [";
  AppendList(&ss, ssrcs);
  ss << ']';
  ss << ", max_packet_size: " << max_packet_size;
  ss << ", extensions: [";
  // AppendList does not serve here because each extension is written through its ToString.
  for (size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0)
      ss << ", ";
    ss << extensions[i].ToString();
  }
  ss << ']';
  ss << ", nack: {rtp_history_ms: " << nack.rtp_history_ms << '}';
  ss << ", fec: " << fec.ToString();
  ss << ", rtx: " << rtx.ToString();
  ss << ", c_name: " << c_name;
  ss << '}';
  return ss.str();
}

std::string VideoSendStream::Config::ToString() const {
  std::stringstream ss;
  ss << "{encoder_settings: " << encoder_settings.ToString();
  ss << ", rtp: " << rtp.ToString();
  // Callbacks and the renderer are shown only as set or "nullptr", never by address.
  ss << ", pre_encode_callback: "
     << (pre_encode_callback ? "(I420FrameCallback)" : "nullptr");
  ss << ", post_encode_callback: "
     << (post_encode_callback ? "(EncodedFrameObserver)" : "nullptr");
  ss << ", local_renderer: "
     << (local_renderer ? "(VideoRenderer)" : "nullptr");
  ss << ", render_delay_ms: " << render_delay_ms;
  ss << ", target_delay_ms: " << target_delay_ms;
  ss << ", suspend_below_min_bitrate: "
     << (suspend_below_min_bitrate ? "on" : "off");
  ss << '}';
  return ss.str();
}

}  // namespace webrtc
