#pragma once

#include <string>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "webrtc/base/refcount.h"

namespace webrtc {

// Hears about each tone as it starts; an empty tone once the buffer is
// played out.
class ToneObserver {
 public:
  virtual void OnTonePlayed(const std::string& tone) = 0;

 protected:
  virtual ~ToneObserver() {}
};

// The DTMF sender of one local audio track as the application sees it
// (through a proxy on the signalling thread).
class DtmfSenderInterface : public rtc::RefCountInterface {
 public:
  virtual void SetObserver(ToneObserver* observer) = 0;
  virtual void ClearObserver() = 0;
  virtual bool CanInsertDtmf() = 0;
  // Replaces any tones still pending and starts playing at once.
  virtual bool InsertDtmf(const std::string& tones, int duration,
                          int inter_tone_gap) = 0;
  virtual const AudioTrackInterface* track() const = 0;
  virtual std::string tones() const = 0;
  virtual int duration() const = 0;
  virtual int interToneGap() const = 0;

 protected:
  ~DtmfSenderInterface() override {}
};

}  // namespace webrtc
