#pragma once

// The process-wide factory of capturers. The base layer destroys it when it
// releases the peer-connection factory.

#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API CaptureFactory {
 public:
  // Created on the first call.
  static CaptureFactory* Instance();
  // Deletes the factory, when there is one, and forgets it.
  static void Destroy();
  // Whether the factory exists now.
  static bool Exists();

 private:
  CaptureFactory();
  ~CaptureFactory();

  CaptureFactory(const CaptureFactory&) = delete;
  CaptureFactory& operator=(const CaptureFactory&) = delete;
};

}  // namespace rtcimp
