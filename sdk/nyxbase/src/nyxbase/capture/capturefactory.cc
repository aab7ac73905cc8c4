#include "src/nyxbase/capture/capturefactory.h"

#include <mutex>

namespace rtcimp {

namespace {

std::mutex& FactoryLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

CaptureFactory* g_capture_factory = nullptr;

}  // namespace

CaptureFactory::CaptureFactory() {}
CaptureFactory::~CaptureFactory() {}

CaptureFactory* CaptureFactory::Instance() {
  std::lock_guard<std::mutex> lock(FactoryLock());
  if (!g_capture_factory)
    g_capture_factory = new CaptureFactory();
  return g_capture_factory;
}

void CaptureFactory::Destroy() {
  std::lock_guard<std::mutex> lock(FactoryLock());
  delete g_capture_factory;
  g_capture_factory = nullptr;
}

bool CaptureFactory::Exists() {
  std::lock_guard<std::mutex> lock(FactoryLock());
  return g_capture_factory != nullptr;
}

}  // namespace rtcimp
