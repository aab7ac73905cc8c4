/*
 * Draws SSRCs that are unique among those recorded in one shared, user-counted instance. Each
 * Acquire needs one Release; the last one deletes the instance, and its pointer must not be used
 * afterwards. The process-wide mutex guards the instance and its count, while crit_ guards the
 * set.
 */
#include "webrtc/modules/rtp_rtcp/source/ssrc_registry.h"

#include <mutex>

#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

std::mutex& InstanceMutex() {
  // Allocated once and never freed, so it stays usable while other statics are being destroyed.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

SsrcRegistry* g_instance = nullptr;
int g_users = 0;

}  // namespace

SsrcRegistry::SsrcRegistry() {
  MsvcSrand(static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
}

SsrcRegistry* SsrcRegistry::Acquire() {
  std::lock_guard<std::mutex> lock(InstanceMutex());
  if (!g_instance)
    g_instance = new SsrcRegistry();
  ++g_users;
  return g_instance;
}

void SsrcRegistry::Release() {
  std::lock_guard<std::mutex> lock(InstanceMutex());
  // A Release without a user is ignored rather than taking the count below zero.
  if (g_users > 0 && --g_users == 0) {
    delete g_instance;
    g_instance = nullptr;
  }
}

uint32_t SsrcRegistry::CreateSsrc() {
  rtc::CritScope lock(&crit_);
  uint32_t ssrc;
  do {
    // The first draw forms the upper half: draws 1 and 2 give 65538.
    ssrc = static_cast<uint32_t>(MsvcRand()) * 65536u +
           static_cast<uint32_t>(MsvcRand());
  } while (ssrc == 0 || ssrc == 0xFFFFFFFFu || ssrcs_.count(ssrc) != 0);
  ssrcs_.insert(ssrc);
  return ssrc;
}

void SsrcRegistry::RegisterSsrc(uint32_t ssrc) {
  rtc::CritScope lock(&crit_);
  ssrcs_.insert(ssrc);
}

void SsrcRegistry::ReturnSsrc(uint32_t ssrc) {
  rtc::CritScope lock(&crit_);
  ssrcs_.erase(ssrc);
}

bool SsrcRegistry::InUse(uint32_t ssrc) const {
  rtc::CritScope lock(&crit_);
  return ssrcs_.count(ssrc) != 0;
}

}  // namespace webrtc
