#pragma once

// The server-side recording service.
// The engine releases it when it is released itself.

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API INYXRecord {
 public:
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  INYXRecord() {}
  virtual ~INYXRecord() {}

 private:
  INYXRecord(const INYXRecord&) = delete;
  INYXRecord& operator=(const INYXRecord&) = delete;
};

}  // namespace nyx
}  // namespace vexo
