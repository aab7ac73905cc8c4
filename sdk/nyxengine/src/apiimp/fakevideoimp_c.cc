// Application-fed video: the C functions over FakeVideoCapturer and the
// adapter of its start and stop notices.

#define NYX_CAPI_SOURCE "../../src/apiimp/fakevideoimp_c.cc"

#include "nyx/nyx_capi_fakevideo.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "src/apiimp/capi_fakevideo.h"
#include "src/apiimp/capi_frame.h"

namespace rtcimp {

using vexo::nyx::FakeVideoCapturer;

// The notices come on the capturer's thread, which may still be calling
// an adapter when its capturer has been destroyed: adapters are kept for
// the life of the process. The table is only read after construction.
class FakeVideoListener : public FakeVideoCapturer::Listener {
 public:
  explicit FakeVideoListener(const NYXFakeVideoCallback* table) {
    memset(&table_, 0, sizeof(table_));
    if (table)
      table_ = *table;
  }
  virtual ~FakeVideoListener() {}

  bool onStart() override {
    if (table_.onCaptureStart)
      table_.onCaptureStart();
    return false;
  }
  void onStop() override {
    if (table_.onCaptureStop)
      table_.onCaptureStop();
  }

  FakeVideoCapturer* capturer = nullptr;

 private:
  NYXFakeVideoCallback table_;
};

namespace {

constexpr int kLogicFailed = 1001;

FakeVideoCapturer* EngineCreate(FakeVideoCapturer::Listener* listener,
                                vexo::nyx::FourCC fourcc,
                                bool isScreen) {
  return FakeVideoCapturer::Create(listener, fourcc, isScreen);
}

void EngineDestroy(FakeVideoCapturer* capturer) {
  FakeVideoCapturer::Destroy(capturer);
}

const FakeVideoCapturerMaker kEngineMaker = {EngineCreate, EngineDestroy};

// The capturer made for each table (by the table's address) and every
// adapter made. One lock: creates, destroys and the tests' counts may come
// from several threads.
struct FakeVideos {
  std::mutex mutex;
  std::map<const NYXFakeVideoCallback*, FakeVideoCapturer*> byTable;
  std::vector<std::unique_ptr<FakeVideoListener>> adapters;
  FakeVideoCapturerMaker maker = kEngineMaker;
};

FakeVideos& TheFakeVideos() {
  static FakeVideos* videos = new FakeVideos;
  return *videos;
}

FakeVideoCapturer* CapturerOf(NYXHandle capturer) {
  return static_cast<FakeVideoCapturer*>(capturer);
}

}  // namespace

void SetFakeVideoCapturerMaker(const FakeVideoCapturerMaker* maker) {
  FakeVideos& v = TheFakeVideos();
  std::lock_guard<std::mutex> lock(v.mutex);
  v.maker = maker ? *maker : kEngineMaker;
}

size_t FakeVideoTableCount() {
  FakeVideos& v = TheFakeVideos();
  std::lock_guard<std::mutex> lock(v.mutex);
  return v.byTable.size();
}

size_t FakeVideoAdapterCount() {
  FakeVideos& v = TheFakeVideos();
  std::lock_guard<std::mutex> lock(v.mutex);
  return v.adapters.size();
}

}  // namespace rtcimp

extern "C" {

int nyx_fakeVideoCapturer_create(NYXHandle* out,
                                 int fourcc,
                                 int isScreen,
                                 const NYXFakeVideoCallback* cb) {
  NYX_CAPI_CHECK_POINT(out);
  rtcimp::FakeVideos& v = rtcimp::TheFakeVideos();
  rtcimp::FakeVideoCapturerMaker maker;
  {
    std::lock_guard<std::mutex> lock(v.mutex);
    if (cb) {
      auto found = v.byTable.find(cb);
      if (found != v.byTable.end()) {
        *out = found->second;
        RTLOG(LS_INFO) << __func__ << ": ,find handle="
                       << static_cast<void*>(found->second);
        return rtcimp::kCapiOk;
      }
    }
    maker = v.maker;
  }
  // Made without the lock: the engine makes capturers on its SDK thread
  // and waits for it, and a notice there may call into this family.
  std::unique_ptr<rtcimp::FakeVideoListener> adapter;
  if (cb)
    adapter.reset(new rtcimp::FakeVideoListener(cb));
  vexo::nyx::FakeVideoCapturer* capturer = maker.create(
      adapter.get(), static_cast<vexo::nyx::FourCC>(fourcc), isScreen != 0);
  if (!capturer) {
    // Nothing is recorded: a later create with this table tries again.
    RTLOG(LS_ERROR) << __func__
                    << ": create FakeVideoCapturer failed. fourFormat="
                    << fourcc << ",isScreen=" << isScreen;
    *out = nullptr;
    return rtcimp::kLogicFailed;
  }
  if (adapter) {
    std::unique_lock<std::mutex> lock(v.mutex);
    auto found = v.byTable.find(cb);
    if (found != v.byTable.end()) {
      // Another thread made one for this table meanwhile: that one stays.
      vexo::nyx::FakeVideoCapturer* kept = found->second;
      v.adapters.push_back(std::move(adapter));
      lock.unlock();
      maker.destroy(capturer);
      *out = kept;
      return rtcimp::kCapiOk;
    }
    adapter->capturer = capturer;
    v.byTable[cb] = capturer;
    v.adapters.push_back(std::move(adapter));
  }
  *out = capturer;
  RTLOG(LS_INFO) << __func__ << ": create FakeVideoCapturer handle="
                 << static_cast<void*>(capturer);
  return rtcimp::kCapiOk;
}

bool nyx_fakeVideoisRunning(NYXHandle capturer) {
  if (!capturer)
    return false;
  return rtcimp::CapturerOf(capturer)->isRunning();
}

int nyx_fakeVideoCapturer_destory(NYXHandle capturer) {
  RTLOG(LS_INFO) << __func__ << ": destory FakeVideoCapturer handle="
                 << capturer;
  rtcimp::FakeVideos& v = rtcimp::TheFakeVideos();
  rtcimp::FakeVideoCapturerMaker maker;
  {
    std::lock_guard<std::mutex> lock(v.mutex);
    for (auto it = v.byTable.begin(); it != v.byTable.end();) {
      if (it->second == capturer || !it->second)
        it = v.byTable.erase(it);
      else
        ++it;
    }
    maker = v.maker;
  }
  if (capturer)
    maker.destroy(rtcimp::CapturerOf(capturer));
  return rtcimp::kCapiOk;
}

int nyx_fakeVideoCapturer_inputCapturedFrame(NYXHandle capturer,
                                             unsigned long long timeStamp,
                                             int fourcc,
                                             int width,
                                             int height,
                                             const unsigned char* data,
                                             unsigned int size,
                                             int rotation,
                                             bool flag) {
  NYX_CAPI_CHECK_HANDLE(capturer);
  return rtcimp::CapturerOf(capturer)->inputCapturedFrame(
      timeStamp, static_cast<vexo::nyx::FourCC>(fourcc), width, height, data,
      size, rotation, flag);
}

int nyx_fakeVideoCapturer_inputEncodedFrame(NYXHandle capturer,
                                            unsigned long long timeStamp,
                                            int width,
                                            int height,
                                            const unsigned char* data,
                                            unsigned int size) {
  NYX_CAPI_CHECK_HANDLE(capturer);
  return rtcimp::CapturerOf(capturer)->inputEncodedFrame(timeStamp, width,
                                                         height, data, size);
}

}  // extern "C"
