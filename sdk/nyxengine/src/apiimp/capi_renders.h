#pragma once

// The renders the C interface made on the application's windows, with the
// camera or screen a module family attached each one to. The render family
// fills the registry; the video and screen families set and clear the
// device ids of its records.

#include <stddef.h>

#include <mutex>
#include <string>
#include <vector>

namespace vexo {
namespace nyx {
class IVideoRender;
class IVideoRenderView;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

struct RenderRecord {
  vexo::nyx::IVideoRenderView* view = nullptr;
  int viewId = 0;
  void* window = nullptr;
  int renderId = 0;
  vexo::nyx::IVideoRender* render = nullptr;
  std::string deviceId;
};

class RenderRegistry {
 public:
  void add(const RenderRecord& record);
  // Takes the record of |render| out into |removed|; false when none.
  bool remove(const vexo::nyx::IVideoRender* render, RenderRecord* removed);
  bool hasWindow(const void* window) const;
  // Copies of the first record of |render| or of |deviceId|; an empty
  // record when none (an empty id finds none).
  RenderRecord findByRender(const vexo::nyx::IVideoRender* render) const;
  RenderRecord findByDeviceId(const std::string& deviceId) const;
  // Sets (or, with an empty id, clears) the device id of |render|'s record;
  // false when no record has the render.
  bool setDeviceId(const vexo::nyx::IVideoRender* render,
                   const std::string& deviceId);
  // Clears the device id of the first record showing |deviceId| and hands
  // back its render; null when none shows it.
  vexo::nyx::IVideoRender* takeDeviceId(const std::string& deviceId);
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<RenderRecord> records_;
};

// The process-wide registry.
RenderRegistry& Renders();

}  // namespace rtcimp
