#pragma once

// The library's IM callback table. Registered once, by the IM agent's
// construction; its slots stay null until the IM callbacks are filled in.

#include "mxsdk/mxsdk.h"

class IM_CallBackProxy {
 public:
  static IM_CallBackProxy* instance();

  // Zero-fills the table and hands it to the library.
  void registerCallBacks();
  const MXMessageCallBackTable& table() const { return table_; }

 private:
  IM_CallBackProxy() = default;

  MXMessageCallBackTable table_ = {};
};
