#include "src/nyxbase/videorender/rendermanager.h"

#include <sstream>

#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {
namespace {

constexpr int32_t kProgress = 2;
constexpr int32_t kRefused = 3;
constexpr int32_t kNoReport = 0;

std::string Address(const void* p) {
  std::ostringstream text;
  text << p;
  return text.str();
}

}  // namespace

rtcbase::scoped_refptr<RenderManager> RenderManager::Create(
    const rtcbase::scoped_refptr<StreamResourceManager>& resources,
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<RenderManager>(resources, room);
}

RenderManager::RenderManager(
    const rtcbase::scoped_refptr<StreamResourceManager>& resources,
    vexo::nyx::IRoom* room)
    : resources_(resources), room_(room) {
  Log(rtcbase::LS_INFO, "RenderManager", "", kNoReport);
}

RenderManager::~RenderManager() {
  Log(rtcbase::LS_INFO, "~RenderManager", "", kNoReport);
  ReleaseAll();
}

void RenderManager::ReleaseAll() {
  auto walk = proxies_.lock();
  for (auto it = proxies_.begin(); it != proxies_.end(); ++it)
    it->second->ResetVideoTrack(nullptr);
  proxies_.clear();
}

void RenderManager::Log(int severity,
                        const char* method,
                        const std::string& middle,
                        int32_t level) {
  const std::string name = std::string("rtcimp::RenderManager::") + method;
  RTLOG(LoggingSeverity(severity))
      << name << ": " << middle << " this=" << static_cast<const void*>(this);
  if (room_ && level != kNoReport)
    room_->createLogPduMsg(name + ":" + middle, level, 0);
}

bool RenderManager::IsRenderUsed(vexo::nyx::IVideoRender* render) {
  auto walk = proxies_.lock();
  for (auto it = proxies_.begin(); it != proxies_.end(); ++it) {
    if (it->second->HasRender(render) && it->second->HasVideoTrack())
      return true;
  }
  return false;
}

int RenderManager::AttachRender(const MediaId& id,
                                vexo::nyx::IVideoRender* render) {
  rtc::CritScope scope(&crit_);
  if (!render || IsRenderUsed(render)) {
    Log(rtcbase::LS_ERROR, "AttachRender",
        "mediaId = " + toString(id) + ",has used the render = " +
            Address(render),
        kRefused);
    return kIllegalArgument;
  }
  Log(rtcbase::LS_INFO, "AttachRender",
      "mediaId = " + toString(id) + ",render= " + Address(render), kProgress);
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(id);
  if (!proxy)
    proxy = VideoRenderProxy::Create(id, nullptr, room_);
  proxy->RegistRender(render);
  AttachVideo(id, proxy.get());
  proxies_[id] = proxy;
  return kOk;
}

int RenderManager::AttachRenderOfPreview(const MediaId& id,
                                         vexo::nyx::IVideoRender* render) {
  rtc::CritScope scope(&crit_);
  const int result = AttachRender(id, render);
  if (result == kOk)
    proxies_.find(id)->RegistPreviewRender(render);
  return result;
}

void RenderManager::AttachVideo(const MediaId& id, VideoRenderProxy* proxy) {
  rtcbase::scoped_refptr<VideoRenderProxy> held(proxy);
  if (!held)
    held = proxies_.find(id);
  if (!held) {
    Log(rtcbase::LS_INFO, "AttachVideo", "Not found render to attach video.",
        kProgress);
    return;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      resources_ ? resources_->GetStreamResource(id) : nullptr;
  if (!resource) {
    Log(rtcbase::LS_INFO, "AttachVideo",
        "Not found streamResource to attach render.", kProgress);
    return;
  }
  const bool ready = (resource->isLocal() &&
                      (resource->isPreview() || resource->isPubed())) ||
                     (resource->isRemote() && resource->isSubed());
  if (!ready) {
    Log(rtcbase::LS_INFO, "AttachVideo", "Stream is not ready to render.",
        kProgress);
    resource->LogState();
  }
  held->ResetVideoTrack(resource->getVideoTrack().get());
}

int RenderManager::SwitchRender(const MediaId& from, const MediaId& to) {
  Log(rtcbase::LS_INFO, "SwitchRender",
      "mediaIdFrom = " + toString(from) + ",mediaIdTo= " + toString(to),
      kProgress);
  rtc::CritScope scope(&crit_);
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(from);
  if (!proxy) {
    Log(rtcbase::LS_ERROR, "SwitchRender",
        "Not found renderProxy by mediaIdFrom.", kRefused);
    return kNotFound;
  }
  // The renderers stay in the proxy, and so do its first-frame flag, its
  // size and its rate counters.
  DetachRender(from);
  proxy->SetMediaId(to);
  AttachVideo(to, proxy.get());
  // The target's former proxy goes with this store; it leaves its track
  // first, so that no frame is on its way into it while it is destroyed.
  rtcbase::scoped_refptr<VideoRenderProxy> replaced = proxies_.find(to);
  if (replaced && replaced.get() != proxy.get())
    replaced->ResetVideoTrack(nullptr);
  proxies_[to] = proxy;
  return kOk;
}

int RenderManager::ReAttachRender(const MediaId& id) {
  Log(rtcbase::LS_INFO, "ReAttachRender", "mediaId = " + toString(id),
      kProgress);
  rtc::CritScope scope(&crit_);
  if (proxies_.contains(id))
    return SwitchRender(id, id);
  Log(rtcbase::LS_ERROR, "ReAttachRender", "Not found a videorenderproxy.",
      kRefused);
  return kNotFound;
}

int RenderManager::DetachRender(const MediaId& id) {
  bool found = false;
  {
    rtc::CritScope scope(&crit_);
    rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(id);
    if (proxy) {
      found = true;
      proxy->ResetVideoTrack(nullptr);
      proxies_.erase(id);
    }
  }
  Log(rtcbase::LS_INFO, "DetachRender",
      "mediaId = " + toString(id) + ",find:" + (found ? "1" : "0"), kProgress);
  return found ? kOk : kNotFound;
}

int RenderManager::DetachRender(vexo::nyx::IVideoRender* render) {
  bool found = false;
  {
    rtc::CritScope scope(&crit_);
    auto walk = proxies_.lock();
    for (auto it = proxies_.begin(); it != proxies_.end(); ++it) {
      if (!it->second->HasRender(render))
        continue;
      found = true;
      it->second->UnRegistRender(render, true);
      if (!it->second->HasRenders()) {
        it->second->ResetVideoTrack(nullptr);
        proxies_.erase(it);
      }
      break;
    }
  }
  Log(rtcbase::LS_INFO, "DetachRender",
      "render = " + Address(render) + ",find:" + (found ? "1" : "0"),
      kProgress);
  return kOk;
}

int RenderManager::DetachRenderOfPreview(const MediaId& id) {
  Log(rtcbase::LS_INFO, "DetachRenderOfPreview", "mediaId = " + toString(id),
      kProgress);
  rtc::CritScope scope(&crit_);
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(id);
  if (!proxy) {
    Log(rtcbase::LS_INFO, "DetachRenderOfPreview",
        "Not found  attached render." + toString(id), kProgress);
    return kNotFound;
  }
  proxy->UnRegistPreviewRender();
  if (!proxy->HasRenders()) {
    proxy->ResetVideoTrack(nullptr);
    proxies_.erase(id);
  }
  return kOk;
}

int RenderManager::DetachAllRender() {
  Log(rtcbase::LS_INFO, "DetachAllRender", "", kProgress);
  rtc::CritScope scope(&crit_);
  ReleaseAll();
  return kOk;
}

void RenderManager::stop() {
  Log(rtcbase::LS_INFO, "stop", "", kProgress);
  rtc::CritScope scope(&crit_);
  ReleaseAll();
}

MediaId RenderManager::GetMediaIdByRender(vexo::nyx::IVideoRender* render) {
  rtc::CritScope scope(&crit_);
  auto walk = proxies_.lock();
  for (auto it = proxies_.begin(); it != proxies_.end(); ++it) {
    if (it->second->HasRender(render))
      return it->first;
  }
  return MediaId();
}

vexo::nyx::IVideoRender* RenderManager::GetRenderByMediaId(const MediaId& id) {
  rtc::CritScope scope(&crit_);
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(id);
  return proxy ? proxy->GetFirstRender() : nullptr;
}

void RenderManager::NodifyVideoOn(const MediaId& id, bool isLocal) {
  Log(rtcbase::LS_INFO, "NodifyVideoOn",
      "mediaId = " + toString(id) + ", isLocal = " + (isLocal ? "1" : "0"),
      kProgress);
  rtc::CritScope scope(&crit_);
  if (proxies_.contains(id))
    AttachVideo(id, nullptr);
}

void RenderManager::NodifyVideoOff(const MediaId& id, bool isLocal) {
  Log(rtcbase::LS_INFO, "NodifyVideoOff",
      "mediaId = " + toString(id) + ", isLocal = " + (isLocal ? "1" : "0"),
      kProgress);
  rtc::CritScope scope(&crit_);
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = proxies_.find(id);
  if (proxy)
    proxy->ResetVideoTrack(nullptr);
}

}  // namespace rtcimp
