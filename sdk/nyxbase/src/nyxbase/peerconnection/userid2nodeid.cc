/*
 * Keeps two maps, one per direction, which Add fills together, so that a user or a node is looked
 * up by key without a search through the other map.
 */
#include "src/nyxbase/peerconnection/userid2nodeid.h"

namespace rtcimp {

rtcbase::scoped_refptr<UserId2NodeId> UserId2NodeId::Create() {
  return new rtcbase::RefCountedObject<UserId2NodeId>();
}

void UserId2NodeId::Add(const std::string& userId, int32_t nodeId) {
  users_[nodeId] = userId;
  nodes_[userId] = nodeId;
}

std::string UserId2NodeId::GetUserId(int32_t nodeId) const {
  auto it = users_.find(nodeId);
  return it == users_.end() ? std::string() : it->second;
}

int32_t UserId2NodeId::GetNodeId(const std::string& userId) const {
  auto it = nodes_.find(userId);
  return it == nodes_.end() ? 0 : it->second;
}

}  // namespace rtcimp
