#pragma once

// Stream resources whose states a test sets directly.
//
//   auto resources = new rtcbase::RefCountedObject<SettableResources>(&room);
//   resources->Put(cam, kStreamLocal, StreamStatus_pubed, 0);

#include <stdint.h>

#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"

namespace rtcimp {
namespace testing {

class SettableResources : public StreamResourceManager {
 public:
  explicit SettableResources(vexo::nyx::IRoom* room)
      : StreamResourceManager(room) {}
  // |kind|: kStreamLocal or kStreamRemote.
  void Put(const MediaId& id, int kind, int status, int remotePubed) {
    auto r = StreamResource::Create(id);
    if (kind == kStreamLocal)
      r->setLocal();
    else
      r->setRemote();
    r->setStatus(status);
    r->setRemotePubed(remotePubed);
    StoreStreamResource(r);
  }
  // A resource the test made, in place of any other of its media id.
  using StreamResourceManager::StoreStreamResource;
};

}  // namespace testing
}  // namespace rtcimp
