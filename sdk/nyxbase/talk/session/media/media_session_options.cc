/*
 * Records the send streams wanted and looks them up by media type, which has_audio() and
 * has_video() build on; choosing DCT_SCTP before adding a data stream keeps the data SCTP.
 */
#include "talk/session/media/media_session_options.h"

namespace cricket {

void MediaSessionOptions::AddSendStream(MediaType type,
                                        const std::string& id,
                                        const std::string& sync_label) {
  streams.push_back(Stream(type, id, sync_label, 1));
  if (type == MEDIA_TYPE_DATA && data_channel_type == DCT_NONE)
    data_channel_type = DCT_RTP;
}

bool MediaSessionOptions::HasSendStream(MediaType type) const {
  for (const Stream& stream : streams) {
    if (stream.type == type)
      return true;
  }
  return false;
}

}  // namespace cricket
