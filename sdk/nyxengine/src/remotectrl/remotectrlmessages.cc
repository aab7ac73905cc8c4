/*
 * Implements the helpers both sides of remote control rely on: the token of a pair, the request
 * ids, the call-log lines and the upkeep of the control record. The ids come from two atomic
 * counters that all sides in the process share, so taking one needs no lock. The record helpers
 * take none either; callers guard the record themselves.
 */
#include "src/remotectrl/remotectrlmessages.h"

#include <openssl/evp.h>

#include <atomic>
#include <string>
#include <vector>

#include "src/nyxbase/rttimevalue.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {
namespace remotectrl {

namespace {

std::atomic<int32_t> g_controllerRequestId{0};
std::atomic<int32_t> g_controlledRequestId{0};

}  // namespace

std::string PairToken(const std::string& controllerId,
                      const std::string& controlledId) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // The chain stops at the first step that fails. The context is freed before the outcome is
  // tested, so both ways out release it.
  const bool ok =
      context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1 &&
      EVP_DigestUpdate(context, controllerId.data(), controllerId.size()) ==
          1 &&
      EVP_DigestUpdate(context, controlledId.data(), controlledId.size()) ==
          1 &&
      EVP_DigestFinal_ex(context, digest, &length) == 1;
  EVP_MD_CTX_free(context);
  if (!ok)
    return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: a byte 0xA7 becomes a7.
    token.push_back(kHex[digest[i] >> 4]);
    token.push_back(kHex[digest[i] & 0xF]);
  }
  return token;
}

int32_t TakeControllerRequestId() {
  // Returns the value before the addition, so the first id after a reset is 0.
  return g_controllerRequestId.fetch_add(1);
}

void ResetControllerRequestId() {
  g_controllerRequestId = 0;
}

int32_t TakeControlledRequestId() {
  return g_controlledRequestId.fetch_add(1);
}

void ResetControlledRequestId() {
  g_controlledRequestId = 0;
}

void RecordDispatch(bool controlledSide, int type) {
  constexpr int kFirst = 20001;
  constexpr int kCount = 9;
  // Built once, on the first call, and kept until the process ends. The nine controller lines come
  // first, then the nine controlled ones: type 20003 on the controlled side is entry 9 + 2 = 11.
  static const std::vector<std::string>* lines = [] {
    auto* made = new std::vector<std::string>();
    for (const char* side : {"controller", "controlled"}) {
      for (int i = 0; i < kCount; ++i)
        made->push_back(std::string("CRemoteCtrlImp::") + side +
                        "::DispatchData " + std::to_string(kFirst + i));
    }
    return made;
  }();
  if (type >= kFirst && type < kFirst + kCount) {
    ModuleCallLog::Record(
        (*lines)[(controlledSide ? kCount : 0) + (type - kFirst)]);
  } else {
    ModuleCallLog::Record(std::string("CRemoteCtrlImp::") +
                          (controlledSide ? "controlled" : "controller") +
                          "::DispatchData " + std::to_string(type));
  }
}

int64_t NowSeconds() {
  return CRtTimeValue::GetTimeOfDay().GetSec();
}

void ClearRecord(vexo::nyx::RemoteCtrlInfo* record) {
  record->ctrlUserId.clear();
  record->beCtrledUserId.clear();
  record->setupCtrlUserId.clear();
  record->isController = false;
  record->status = kIdle;
}

// A pending request, status 3, gives no role yet.
int RoleOf(int status) {
  if (status == kControlling)
    return vexo::nyx::IRemoteCtrllor::kRoleController;
  if (status == kControlled)
    return vexo::nyx::IRemoteCtrllor::kRoleControlled;
  return vexo::nyx::IRemoteCtrllor::kRoleNone;
}

}  // namespace remotectrl
}  // namespace rtcimp
