#pragma once

// What an offer or answer should hold: the media wanted, the send streams
// and the transport settings.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/constants.h"
#include "talk/media/base/mediachannel.h"
#include "talk/media/base/rtpdataengine.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/ice/base/transportdescriptionfactory.h"

namespace cricket {

struct MediaSessionOptions {
  struct Stream {
    Stream(MediaType type,
           const std::string& id,
           const std::string& sync_label,
           int32_t num_sim_layers)
        : type(type),
          id(id),
          sync_label(sync_label),
          num_sim_layers(num_sim_layers) {}
    MediaType type;
    std::string id;
    // Streams of one label share a CNAME, so the far end syncs them.
    std::string sync_label;
    int32_t num_sim_layers;
  };
  typedef std::vector<Stream> Streams;

  bool has_audio() const {
    return receive_audio || HasSendStream(MEDIA_TYPE_AUDIO);
  }
  bool has_video() const {
    return receive_video || HasSendStream(MEDIA_TYPE_VIDEO);
  }
  bool has_data() const { return data_channel_type != DCT_NONE; }

  // One layer; a data stream asks for RTP data when no kind was chosen.
  void AddSendStream(MediaType type,
                     const std::string& id,
                     const std::string& sync_label);
  bool HasSendStream(MediaType type) const;

  bool receive_audio = true;
  bool receive_video = false;
  DataChannelType data_channel_type = DCT_NONE;
  bool multi_user = false;
  bool vad_enabled = true;
  bool rtcp_mux_enabled = true;
  bool bundle_enabled = false;
  int32_t video_bandwidth = kAutoBandwidth;
  int32_t data_bandwidth = kDataMaxBandwidth;
  TransportOptions transport_options;
  Streams streams;
};

}  // namespace cricket
