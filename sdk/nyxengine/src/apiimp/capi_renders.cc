#include "src/apiimp/capi_renders.h"

namespace rtcimp {

void RenderRegistry::add(const RenderRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(record);
}

bool RenderRegistry::remove(const vexo::nyx::IVideoRender* render,
                            RenderRecord* removed) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->render == render) {
      if (removed)
        *removed = *it;
      records_.erase(it);
      return true;
    }
  }
  return false;
}

bool RenderRegistry::hasWindow(const void* window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const RenderRecord& r : records_)
    if (r.window == window)
      return true;
  return false;
}

RenderRecord RenderRegistry::findByRender(
    const vexo::nyx::IVideoRender* render) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (render) {
    for (const RenderRecord& r : records_)
      if (r.render == render)
        return r;
  }
  return RenderRecord();
}

RenderRecord RenderRegistry::findByDeviceId(const std::string& deviceId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!deviceId.empty()) {
    for (const RenderRecord& r : records_)
      if (r.deviceId == deviceId)
        return r;
  }
  return RenderRecord();
}

bool RenderRegistry::setDeviceId(const vexo::nyx::IVideoRender* render,
                                 const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (RenderRecord& r : records_) {
    if (r.render == render) {
      r.deviceId = deviceId;
      return true;
    }
  }
  return false;
}

vexo::nyx::IVideoRender* RenderRegistry::takeDeviceId(
    const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (deviceId.empty())
    return nullptr;
  for (RenderRecord& r : records_) {
    if (r.deviceId == deviceId) {
      r.deviceId.clear();
      return r.render;
    }
  }
  return nullptr;
}

size_t RenderRegistry::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

RenderRegistry& Renders() {
  static RenderRegistry* registry = new RenderRegistry;
  return *registry;
}

}  // namespace rtcimp
