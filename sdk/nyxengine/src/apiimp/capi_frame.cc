/*
 * Copies texts out to C buffers, logs wrapper failures, tells whether the engine works, and keeps
 * the process-wide list of functions that end a room's modules. Registration and running share one
 * mutex-guarded multimap; a function registered after EndRoomModules has copied the list does not
 * run in that call.
 */
#include "src/apiimp/capi_frame.h"

#include <map>

#include "nyx/nyx_engine.h"

namespace rtcimp {

int StringCpp2C(const std::string& text, char* buffer, unsigned int& size) {
  if (!buffer)
    return kCapiIllegalArgument;
  const unsigned int given = size;
  if (given)
    memset(buffer, 0, given);
  // One byte stays for the terminator.
  const size_t room = given ? given - 1 : 0;
  const size_t n = std::min(room, text.size());
  memcpy(buffer, text.data(), n);
  size = static_cast<unsigned int>(n);
  return text.size() < given ? kCapiOk : kCapiNeedMoreBuff;
}

void LogCapiFailure(const char* path, int line, const char* function) {
  RTLOG(LS_ERROR) << path << ":" << line << ", " << function << " Failed: "
                  << "(RT_FAILED(rv))";
}

bool EngineWorking() {
  vexo::nyx::INYXEngine* engine = vexo::nyx::INYXEngine::Instance();
  return engine && engine->isWorking();
}

namespace {

struct Enders {
  std::mutex mutex;
  std::multimap<int, RoomModuleEnder> byOrder;
};

// Made on first use and never deleted, so registration from static initialisers in other source
// files finds it ready.
Enders& TheEnders() {
  static Enders* enders = new Enders;
  return *enders;
}

}  // namespace

void RegisterRoomModuleEnder(int order, RoomModuleEnder ender) {
  Enders& e = TheEnders();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.byOrder.emplace(order, ender);
}

void EndRoomModules(NYXHandle room) {
  std::vector<RoomModuleEnder> enders;
  {
    Enders& e = TheEnders();
    std::lock_guard<std::mutex> lock(e.mutex);
    for (const auto& entry : e.byOrder)
      enders.push_back(entry.second);
  }
  // Called without the mutex, so an ender that registers another does not deadlock.
  for (RoomModuleEnder ender : enders)
    ender(room);
}

}  // namespace rtcimp
