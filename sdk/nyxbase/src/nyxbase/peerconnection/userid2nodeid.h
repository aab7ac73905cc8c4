#pragma once

// The room's participants by user id and by node id, as the room messages
// name them. Used on the SDK worker thread only: no lock.

#include <stdint.h>

#include <map>
#include <string>

#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class UserId2NodeId : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<UserId2NodeId> Create();

  // Overwrites what either key had.
  void Add(const std::string& userId, int32_t nodeId);
  // "" for an unknown node.
  std::string GetUserId(int32_t nodeId) const;
  // 0 for an unknown user.
  int32_t GetNodeId(const std::string& userId) const;

 protected:
  UserId2NodeId() = default;
  ~UserId2NodeId() override = default;

 private:
  std::map<int32_t, std::string> users_;
  std::map<std::string, int32_t> nodes_;
};

}  // namespace rtcimp
