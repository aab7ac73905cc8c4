// The bytes are announced ssrc lines or codec attribute lines. Whatever
// they hold, the readers answer true or false; ssrc lines that read make
// streams whose written lines read again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/testing/sdputils_peer.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/checks.h"

namespace {

void ReadCodecLines(const std::string& text) {
  const std::vector<int> payload_types = {0, 8, 100, 111, 120, 127};
  cricket::AudioContentDescription audio;
  cricket::VideoContentDescription video;
  cricket::DataContentDescription data;
  cricket::MediaContentDescription* contents[] = {&audio, &video, &data};
  size_t pos = 0;
  std::string line;
  while (rtcimp::SDPUtilsPeer::readLine(text, &pos, &line)) {
    for (int kind = 0; kind < 3; ++kind) {
      rtcimp::SDPUtilsPeer::parseRtpmapLine(line, kind, payload_types,
                                            contents[kind]);
      rtcimp::SDPUtilsPeer::parseFmtpLine(line, kind, contents[kind]);
      rtcimp::SDPUtilsPeer::parseRtcpFbLine(line, kind, contents[kind]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadCodecLines(text);

  cricket::VideoContentDescription video;
  uint32_t first = 0;
  if (!rtcimp::SDPUtils::addStreamsFromSsrcLines(&video, text, &first))
    return 0;
  // Lines written from what was read read back to the same streams, except
  // for a name with a blank or a line end, which the written form splits.
  for (const cricket::StreamParams& stream : video.streams()) {
    for (const std::string* name :
         {&stream.id, &stream.sync_label, &stream.cname}) {
      if (name->find_first_of(" \r\n") != std::string::npos)
        return 0;
    }
  }
  std::string lines;
  for (const cricket::StreamParams& stream : video.streams())
    rtcimp::SDPUtils::buildStreamSsrcLines(&video, stream.id, &lines);
  cricket::VideoContentDescription again;
  RTC_CHECK(rtcimp::SDPUtils::addStreamsFromSsrcLines(&again, lines, &first));
  return 0;
}
