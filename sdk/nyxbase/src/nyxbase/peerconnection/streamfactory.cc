#include "src/nyxbase/peerconnection/streamfactory.h"

#include "src/nyxbase/peerconnection/webrtccommon.h"

namespace rtcimp {

rtcbase::scoped_refptr<StreamFactory> StreamFactory::Create() {
  return new rtcbase::RefCountedObject<StreamFactory>();
}

StreamFactory::StreamFactory() {
  bool swap = false;
  getEngineOption(vexo::nyx::eo_video_swap_wh, &swap);
  filter_.ChangeToSwipeWH(swap);
}

StreamFactory::~StreamFactory() {}

}  // namespace rtcimp
