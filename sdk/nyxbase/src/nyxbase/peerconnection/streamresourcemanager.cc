#include "src/nyxbase/peerconnection/streamresourcemanager.h"

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

rtcbase::scoped_refptr<StreamResourceManager> StreamResourceManager::Create(
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<StreamResourceManager>(room);
}

StreamResourceManager::StreamResourceManager(vexo::nyx::IRoom* room)
    : room_(room) {
  RTLOG(LS_INFO) << "rtcimp::StreamResourceManager::StreamResourceManager"
                 << " this=" << this;
}

StreamResourceManager::~StreamResourceManager() {
  RTLOG(LS_INFO) << "rtcimp::StreamResourceManager::~StreamResourceManager"
                 << " this=" << this;
}

rtcbase::scoped_refptr<StreamResource> StreamResourceManager::GetStreamResource(
    const MediaId& id) {
  rtc::CritScope cs(&lock_);
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

void StreamResourceManager::StoreStreamResource(
    const rtcbase::scoped_refptr<StreamResource>& r) {
  if (!r)
    return;
  rtc::CritScope cs(&lock_);
  resources_[r->mediaId] = r;
}

bool StreamResourceManager::isPubedStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isPubed();
}

bool StreamResourceManager::isSubedStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isSubed();
}

bool StreamResourceManager::isPreviewStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isPreview();
}

bool StreamResourceManager::isLocalStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isLocal();
}

bool StreamResourceManager::isRemoteStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isRemote();
}

bool StreamResourceManager::isUnpublishingStream(const MediaId& id) {
  auto r = GetStreamResource(id);
  return r && r->isUnpublishing();
}

}  // namespace rtcimp
