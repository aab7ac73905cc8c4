/*
 * Keeps the list of exporter items and runs the per-id operations on them. An item is opened first
 * and registered after that; later calls look it up by id under the lock, take a shared reference
 * and work on it with the lock released. Removal takes the item off the list before stopping it,
 * so new lookups miss it while an operation already holding a reference can finish. Failures come
 * back as non-zero codes.
 */
#include "src/localrecorder/exporterbaseimp.h"

#include <algorithm>

#include "src/localrecorder/exporter_log.h"
#include "src/localrecorder/exporter_owner.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {
constexpr int kFunctionLogicFailed = 1001;
constexpr int kNotFound = 1011;
}  // namespace

ExporterBase::ExporterBase(ExporterOwner* owner)
    : m_owner(owner), m_lock(new std::recursive_mutex()) {}

// The items stop in the destructor body, while the lock and the list still exist; members are
// destroyed only after it.
ExporterBase::~ExporterBase() {
  stopAndDeleteAll();
}

int ExporterBase::createExporter(ExporterItem* item,
                                 const ExporterItem::ViewInfo& view) {
  if (!item) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  // The view and the default ids are set before the open, so checkedOpen sees them already filled
  // in.
  item->setViewInfo(view);
  fillDefaultInfo(item);
  // The item is not registered yet, so no lookup by id can reach it before its open has succeeded.
  const int rv = item->checkedOpen(this);
  if (rv != 0) {
    // An item that could not open is nobody's: the caller handed it over.
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
    delete item;
    return rv;
  }
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // From here the shared pointer owns the item, and the caller's raw pointer must not be deleted.
  m_items.emplace_back(item);
  return 0;
}

// Fills only empty ids, so a creator set by the caller stays. The room id remains empty if the
// owner has no room, and without an owner nothing is filled.
void ExporterBase::fillDefaultInfo(ExporterItem* item) {
  if (!item || !m_owner)
    return;
  vexo::nyx::ExporterInfo& info = item->info();
  if (info.roomId.empty())
    info.roomId = m_owner->getExporterRoomId();
  if (info.creatorId.empty())
    info.creatorId = m_owner->getSelfUserId();
}

bool ExporterBase::isVaild(const ExporterItem* item) const {
  return item && item->isValid();
}

// Ids are compared exactly, including case. Should two items carry the same id, the one registered
// first is found.
ExporterItem* ExporterBase::findById(const std::string& eId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  for (const std::shared_ptr<ExporterItem>& item : m_items) {
    if (item->info().exporterId == eId)
      return item.get();
  }
  return nullptr;
}

bool ExporterBase::hasItem(const std::string& eId) {
  return findById(eId) != nullptr;
}

size_t ExporterBase::itemCount() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_items.size();
}

std::vector<std::string> ExporterBase::itemIds() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  std::vector<std::string> ids;
  for (const std::shared_ptr<ExporterItem>& item : m_items)
    ids.push_back(item->info().exporterId);
  return ids;
}

std::shared_ptr<ExporterItem> ExporterBase::validItem(const std::string& eId) {
  std::shared_ptr<ExporterItem> item;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    for (const std::shared_ptr<ExporterItem>& candidate : m_items) {
      if (candidate->info().exporterId == eId) {
        // Copying the shared pointer under the lock is what keeps the item alive once the lock is
        // released, even if another thread removes it right after.
        item = candidate;
        break;
      }
    }
  }
  // An unknown id leaves item null, which isVaild also rejects, so a missing item and a registered
  // but invalid one both end in the same log line and a null result.
  if (!isVaild(item.get())) {
    EXPORTER_LOG_FAILED("!isVaild(item)") << " eId=" << eId;
    return nullptr;
  }
  return item;
}

vexo::nyx::IVideoMixer* ExporterBase::getVideoMixer(const std::string& eId) {
  return validItem(eId).get();
}

void ExporterBase::removeItem(const std::string& eId) {
  // Unregistering first makes a second removal of the same id find nothing
  // instead of deleting the item twice.
  std::shared_ptr<ExporterItem> item;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    auto found = std::find_if(
        m_items.begin(), m_items.end(),
        [&](const std::shared_ptr<ExporterItem>& candidate) {
          return candidate->info().exporterId == eId;
        });
    if (found == m_items.end())
      return;
    item = *found;
    m_items.erase(found);
  }
  // The lock's scope has closed by now, for the same reason as in stopAndDeleteAll.
  item->stop();
  // Deleted here, or by an operation still under way when that returns.
  item.reset();
}

void ExporterBase::stopAndDeleteAll() {
  // The items leave the registry under the lock but stop outside it: a
  // stop waits for the session's media threads, which look the registry up.
  std::vector<std::shared_ptr<ExporterItem>> items;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // The swap empties the registry in one step: lookups made during the stops find none of these
    // items, and a second call has none of them to stop again.
    items.swap(m_items);
  }
  // Each is deleted after its stop, or by an operation still under way
  // when that returns.
  for (std::shared_ptr<ExporterItem>& item : items) {
    item->stop();
    item.reset();
  }
}

int ExporterBase::updateInfo(const std::string& eId,
                             const std::string& appData) {
  const std::shared_ptr<ExporterItem> item = validItem(eId);
  if (!item)
    return kNotFound;
  item->setAppData(appData);
  return 0;
}

int ExporterBase::selectAudio(const std::string& eId,
                              const std::string& userId) {
  const std::shared_ptr<ExporterItem> item = validItem(eId);
  if (!item)
    return kNotFound;
  // A false from the setter becomes 1001, for example when the user already selected is selected
  // again. An id without a valid item gives 1011 instead, so callers can tell the two apart.
  return item->setAudioUserId(userId) ? 0 : kFunctionLogicFailed;
}

int ExporterBase::selectSingleVideo(const std::string& eId,
                                    const std::string& deviceId) {
  const std::shared_ptr<ExporterItem> item = validItem(eId);
  if (!item)
    return kNotFound;
  return item->setVideoSingle(deviceId) ? 0 : kFunctionLogicFailed;
}

int ExporterBase::selectMixedVideos(const std::string& eId,
                                    const ExporterItem::VideoInfos& videos) {
  const std::shared_ptr<ExporterItem> item = validItem(eId);
  if (!item)
    return kNotFound;
  return item->setVideoMixed(videos) ? 0 : kFunctionLogicFailed;
}

int ExporterBase::pauseResume(const std::string& eId, bool isResume) {
  const std::shared_ptr<ExporterItem> item = validItem(eId);
  if (!item)
    return kNotFound;
  item->pauseResume(isResume);
  return 0;
}

// Returns 0 for an unknown id too, so stopping an item twice is no error.
int ExporterBase::stopItem(const std::string& eId) {
  removeItem(eId);
  return 0;
}

int ExporterBase::stopAll() {
  stopAndDeleteAll();
  return 0;
}

int ExporterBase::findItem(const std::string& /*eId*/) {
  return 0;
}

int ExporterBase::deleteItem(const std::string& eId) {
  // Goes through the virtual stopItem, so a subclass that overrides it changes deletion as well.
  return stopItem(eId);
}

}  // namespace rtcimp
