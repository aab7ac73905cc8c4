#include "src/nyxbase/peerconnection/streamresource.h"

namespace rtcimp {

rtcbase::scoped_refptr<StreamResource> StreamResource::Create(
    const MediaId& id) {
  return new rtcbase::RefCountedObject<StreamResource>(id);
}

StreamResource::StreamResource(const MediaId& id) : mediaId(id) {}

StreamResource::~StreamResource() {}

bool StreamResource::isPreview() const {
  rtc::CritScope cs(&lock_);
  return status_ == StreamStatus_preview;
}

void StreamResource::setPreview() {
  rtc::CritScope cs(&lock_);
  status_ = StreamStatus_preview;
}

}  // namespace rtcimp
