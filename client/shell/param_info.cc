#include "shell/param_info.h"

void registerParamInfoMetaType() {
  qRegisterMetaType<ParamInfo>("ParamInfo");
}
