#pragma once

// A desktop of the window station: the one that receives input, or the one
// a thread works on. A log-on or elevation prompt runs on a desktop of its
// own, and a capturing thread must switch to it to see it.

#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

class Desktop {
 public:
  ~Desktop();

  // The desktop that receives input, owned; null on failure.
  static Desktop* GetInputDesktop();
  // The current thread's desktop, not owned; null on failure (logged).
  static Desktop* GetThreadDesktop();

  bool GetName(std::string* name_out) const;
  // Both names can be read and are equal.
  bool IsSame(const Desktop& other) const;
  // Assigns this desktop to the current thread; false on failure (logged).
  bool SetThreadDesktop() const;

 private:
  Desktop(const std::string& name, bool own);

  const std::string name_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Desktop);
};

}  // namespace webrtc
