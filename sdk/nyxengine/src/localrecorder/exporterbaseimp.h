#pragma once

// The registry of exporter items that the local and the server exporter
// share: registering an item, the per-id operations of the module and the
// removal of items. The exporter owns its registered items.
//
// The registry is touched only under the exporter's lock; the item
// operations run after the lookup, outside it, on the thread that called
// the module. The registry and each operation under way share an item: one
// removed meanwhile (a leave on the SDK thread) is stopped at once and
// deleted once the last operation on it returns.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_stream_exporter.h"
#include "src/localrecorder/exporteritem.h"

namespace rtcimp {

class ExporterOwner;

class ExporterBase {
 public:
  explicit ExporterBase(ExporterOwner* owner);
  // Stops and deletes the items still registered.
  virtual ~ExporterBase();

  virtual int updateInfo(const std::string& eId, const std::string& appData);
  virtual int selectAudio(const std::string& eId, const std::string& userId);
  virtual int selectSingleVideo(const std::string& eId,
                                const std::string& deviceId);
  virtual int selectMixedVideos(const std::string& eId,
                                const ExporterItem::VideoInfos& videos);
  virtual int pauseResume(const std::string& eId, bool isResume);
  virtual int stopItem(const std::string& eId);
  virtual int stopAll();
  virtual int findItem(const std::string& eId);
  virtual int deleteItem(const std::string& eId);

  // Sets the view, fills the missing room and creator ids and opens the
  // item; registered on success, deleted otherwise.
  int createExporter(ExporterItem* item, const ExporterItem::ViewInfo& view);
  vexo::nyx::IVideoMixer* getVideoMixer(const std::string& eId);
  ExporterItem* findById(const std::string& eId);
  bool hasItem(const std::string& eId);
  // Unregisters, stops and deletes the item of that id; nothing without one.
  void removeItem(const std::string& eId);
  void fillDefaultInfo(ExporterItem* item);
  bool isVaild(const ExporterItem* item) const;
  size_t itemCount();
  // The ids of the registered items, in registry order.
  std::vector<std::string> itemIds();

  ExporterOwner* owner() const { return m_owner; }

 protected:
  std::recursive_mutex& exporterLock() { return *m_lock; }
  // Stops and deletes every item; the registry is then empty.
  void stopAndDeleteAll();

 private:
  // The registered, valid item of that id, held for the caller's use.
  std::shared_ptr<ExporterItem> validItem(const std::string& eId);

  ExporterOwner* const m_owner;
  std::unique_ptr<std::recursive_mutex> m_lock;
  std::vector<std::shared_ptr<ExporterItem>> m_items;
};

}  // namespace rtcimp
