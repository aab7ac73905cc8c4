// The render records' searches for the families that attach renders to
// devices, over a list of its own. The render family (nyx_render_create)
// keeps the list and defines these functions itself: once it is built into
// the library, this file goes.

#include "src/apiimp/capi_renders.h"

#include <list>
#include <mutex>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

struct Records {
  std::mutex mutex;
  std::list<RenderRecord> list;
};

Records& TheRecords() {
  static Records* records = new Records;
  return *records;
}

}  // namespace

RenderRecord findRenderViewByRender(vexo::nyx::IVideoRender* render) {
  if (!render)
    return RenderRecord();
  Records& r = TheRecords();
  size_t count;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const RenderRecord& record : r.list)
      if (record.render == render)
        return record;
    count = r.list.size();
  }
  RTLOG(LS_WARNING) << "findRenderViewByRender: render="
                    << static_cast<void*>(render)
                    << ", cann't find render. g_renders=" << count;
  return RenderRecord();
}

RenderRecord findRenderViewByDeviceId(const std::string& deviceId) {
  if (deviceId.empty())
    return RenderRecord();
  Records& r = TheRecords();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const RenderRecord& record : r.list)
    if (record.deviceId == deviceId)
      return record;
  return RenderRecord();
}

bool SetRenderDeviceId(vexo::nyx::IVideoRender* render,
                       const std::string& deviceId) {
  if (!render)
    return false;
  Records& r = TheRecords();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (RenderRecord& record : r.list) {
    if (record.render == render) {
      record.deviceId = deviceId;
      return true;
    }
  }
  return false;
}

size_t RenderCount() {
  Records& r = TheRecords();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.list.size();
}

// Tests put records of their own in place of made renders.
void AddRenderRecordForTesting(const RenderRecord& record) {
  Records& r = TheRecords();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.list.push_back(record);
}

void RemoveRenderRecordForTesting(vexo::nyx::IVideoRender* render) {
  Records& r = TheRecords();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.list.remove_if(
      [render](const RenderRecord& record) { return record.render == render; });
}

}  // namespace rtcimp
