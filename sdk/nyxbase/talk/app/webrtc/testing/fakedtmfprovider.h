#pragma once

#include <set>
#include <string>
#include <vector>

#include "talk/app/webrtc/dtmfsender.h"
#include "webrtc/base/timeutils.h"

namespace webrtc {

// A DTMF provider that records every event with the clock time it was sent
// at; tracks are allowed one by one and sending can be made to fail.
class FakeDtmfProvider : public DtmfProviderInterface {
 public:
  struct Event {
    std::string track_id;
    int code;
    int duration;
    uint32_t at_ms;
  };

  ~FakeDtmfProvider() override { SignalDestroyed(); }

  void AddTrack(const std::string& track_id) { tracks_.insert(track_id); }
  void set_fail_insert(bool fail) { fail_insert_ = fail; }
  const std::vector<Event>& events() const { return events_; }

  bool CanInsertDtmf(const std::string& track_id) override {
    return tracks_.count(track_id) > 0;
  }
  bool InsertDtmf(const std::string& track_id, int code,
                  int duration) override {
    if (fail_insert_ || !CanInsertDtmf(track_id))
      return false;
    events_.push_back(Event{track_id, code, duration, rtc::Time()});
    return true;
  }
  sigslot::signal0<>* GetOnDestroyedSignal() override {
    return &SignalDestroyed;
  }

  sigslot::signal0<> SignalDestroyed;

 private:
  std::set<std::string> tracks_;
  bool fail_insert_ = false;
  std::vector<Event> events_;
};

}  // namespace webrtc
