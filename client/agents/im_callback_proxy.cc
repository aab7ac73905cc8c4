#include "agents/im_callback_proxy.h"

IM_CallBackProxy* IM_CallBackProxy::instance() {
  static IM_CallBackProxy* proxy = new IM_CallBackProxy;
  return proxy;
}

void IM_CallBackProxy::registerCallBacks() {
  table_ = MXMessageCallBackTable{};
  SetMessageCallBackFunction(&table_);
}
