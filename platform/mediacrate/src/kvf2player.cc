#include "kvf_log.h"
#include "kvf_seam.h"
#include "mediacrate/kvf.h"

IKvf2Player* IKvf2Player::create(const std::string& name, bool realtime) {
  if (mediacrate_testing::KvfFactory* factory = mediacrate::InstalledFactory())
    return factory->createPlayer(name, realtime);
  mediacrate::LogError("IKvf2Player::create: not available: " + name);
  return nullptr;
}

void IKvfTransfer::destroy(IKvfTransfer* transfer) {
  // The object's destructor stops it: destroy itself calls nothing that a
  // caller could see.
  delete transfer;
}

IKvfSpliter* IKvfSpliter::create(const std::string& name) {
  mediacrate::LogError("IKvfSpliter::create: not available: " + name);
  return nullptr;
}

IFileTransfer* IFileTransfer::create(const std::string& from,
                                     const std::string&) {
  mediacrate::LogError("IFileTransfer::create: not available: " + from);
  return nullptr;
}

void IFileTransfer::destroy(IFileTransfer* transfer) {
  delete transfer;
}
