#include "talk/session/media/used_id_set.h"

#include "webrtc/base/logging.h"

namespace cricket {

namespace {
const int32_t kDynamicPayloadTypeMin = 96;
const int32_t kDynamicPayloadTypeMax = 127;
const int32_t kHeaderExtensionIdMin = 1;
const int32_t kHeaderExtensionIdMax = 14;
}  // namespace

UsedIdSet::UsedIdSet(int32_t min_allowed_id, int32_t max_allowed_id)
    : min_allowed_id_(min_allowed_id),
      max_allowed_id_(max_allowed_id),
      next_id_(max_allowed_id) {}

UsedIdSet UsedIdSet::PayloadTypes() {
  return UsedIdSet(kDynamicPayloadTypeMin, kDynamicPayloadTypeMax);
}

UsedIdSet UsedIdSet::HeaderExtensionIds() {
  return UsedIdSet(kHeaderExtensionIdMin, kHeaderExtensionIdMax);
}

bool UsedIdSet::FindAndSetIdUsed(int32_t* id) {
  if (*id > max_allowed_id_ || *id < min_allowed_id_)
    return true;
  if (IsUsed(*id)) {
    int32_t new_id = FindUnusedId();
    if (new_id < min_allowed_id_) {
      LOG(LS_ERROR) << "No unused id left in " << min_allowed_id_ << ".."
                    << max_allowed_id_ << " to replace duplicate id " << *id
                    << ".";
      return false;
    }
    LOG(LS_WARNING) << "Duplicate id found. Reassigning from " << *id
                    << " to " << new_id;
    *id = new_id;
  }
  used_.insert(*id);
  return true;
}

int32_t UsedIdSet::FindUnusedId() {
  while (IsUsed(next_id_) && next_id_ >= min_allowed_id_)
    --next_id_;
  return next_id_;
}

}  // namespace cricket
