/*
 * Picks the writer class for a media format and returns a new object that the caller must delete,
 * or null for other formats.
 */
#include "recbox/writer_factory.h"

#include "recbox/tbmp4fileaac.h"
#include "recbox/rtmppusherproxy.h"
#include "recbox/tbmp4filepcmu.h"

MediaFile* CreateWriter(const std::string& name,
                        int32_t format,
                        vexo::nyx::VideoCodec videoCodec,
                        int32_t mediaType) {
  switch (format) {
    case kMediaFormatMp4Pcm:
      return new TbMp4FilePcmu(name, videoCodec, mediaType);
    case kMediaFormatRtmp:
      // videoCodec is not passed on, so it has no effect here.
      return new RtmpPusherProxy(name, mediaType);
    case kMediaFormatMp4Aac:
      return new TbMp4FileAAC(name, videoCodec, mediaType);
    default:
      return nullptr;
  }
}
