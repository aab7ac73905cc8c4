#pragma once

// The observer list shared by streams, tracks and sources. Notification
// walks a copy, so an observer may unregister itself (or another) while
// it is being told.

#include <algorithm>
#include <vector>

#include "talk/app/webrtc/mediastreaminterface.h"

namespace webrtc {

enum class UnregisterMode { kFirstEntry, kEveryEntry };

template <class T, UnregisterMode kMode = UnregisterMode::kFirstEntry>
class Notifier : public T {
 public:
  void RegisterObserver(ObserverInterface* observer) override {
    observers_.push_back(observer);
  }

  void UnregisterObserver(ObserverInterface* observer) override {
    if (kMode == UnregisterMode::kEveryEntry) {
      observers_.erase(
          std::remove(observers_.begin(), observers_.end(), observer),
          observers_.end());
      return;
    }
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
      observers_.erase(it);
  }

  void FireOnChanged() {
    const std::vector<ObserverInterface*> observers = observers_;
    for (ObserverInterface* observer : observers)
      observer->OnChanged();
  }

 protected:
  std::vector<ObserverInterface*> observers_;
};

}  // namespace webrtc
