// The records the general and VoIP callbacks and the device queries copy
// out of the library, built from bytes: person information and states,
// call messages, call-backs, incoming calls, cameras with their formats,
// microphones, speakers and shareable windows. Whatever the bytes (no
// terminators, odd counts), nothing may be read outside the records.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "agents/sdk_records.h"
#include "agents/voip_records.h"

namespace {

volatile size_t g_sink;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Fills |out| from the input (zeros once it runs out).
  template <typename T>
  void fill(T* out, size_t count = 1) {
    unsigned char* p = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < sizeof(T) * count; ++i)
      p[i] = byte();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

template <typename T>
std::vector<T> records(Bytes& in) {
  std::vector<T> v(in.byte() % 4);
  if (!v.empty())
    in.fill(v.data(), v.size());
  return v;
}

template <typename List>
void sink(const List& list) {
  g_sink = g_sink + size_t(list.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);

  MXPersonInfo info;
  in.fill(&info);
  g_sink = g_sink + size_t(personInfoFrom(info).text3.size());
  std::vector<MXPersonState> states = records<MXPersonState>(in);
  sink(personStatesFrom(int(states.size()), states.empty() ? nullptr : states.data()));

  MXVoIPCallMsg msg;
  in.fill(&msg);
  g_sink = g_sink + size_t(callMsgFrom(msg).callee.size());
  MXCallBackInfo callBack;
  in.fill(&callBack);
  g_sink = g_sink + size_t(callBackInfoFrom(callBack).calledDisplay.size());
  MXVoIPComingInfo coming;
  in.fill(&coming);
  g_sink = g_sink + size_t(comingInfoFrom(coming).text4.size());

  // Cameras: each points at formats of its own, as many as it says.
  std::vector<MXCameraInfo> cameras = records<MXCameraInfo>(in);
  std::vector<std::vector<MXCameraCapability>> formats(cameras.size());
  for (size_t i = 0; i < cameras.size(); ++i) {
    formats[i].resize(in.byte() % 5);
    if (!formats[i].empty())
      in.fill(formats[i].data(), formats[i].size());
    cameras[i].capabilityCount = int(formats[i].size());
    cameras[i].capabilities = formats[i].empty() ? nullptr : formats[i].data();
    sink(cameraInfoFrom(cameras[i]).capabilities);
  }

  std::vector<MXMicroPhoneInfo> mics = records<MXMicroPhoneInfo>(in);
  sink(microPhonesFrom(int(mics.size()), mics.empty() ? nullptr : mics.data()));
  std::vector<MXSpeakerInfo> speakers = records<MXSpeakerInfo>(in);
  sink(speakersFrom(int(speakers.size()), speakers.empty() ? nullptr : speakers.data()));
  std::vector<MXShareWindowInfo> windows = records<MXShareWindowInfo>(in);
  for (const Agent_MXShareDeviceInfo& w :
       shareWindowsFrom(int(windows.size()), windows.empty() ? nullptr : windows.data()))
    g_sink = g_sink + std::strlen(w.name);
  std::vector<int64_t> screens = records<int64_t>(in);
  sink(shareScreensFrom(int(screens.size()), screens.empty() ? nullptr : screens.data()));
  return 0;
}
