#pragma once

// The failed-check line of the exporters: where, which operation, and the
// check that failed.

#include "src/nyxbase/rtlogmessage.h"

#define EXPORTER_LOG_FAILED(expression)                     \
  RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__ << ", "    \
                  << ::rtcbase::RtLogMessage::FunctionName( \
                         __PRETTY_FUNCTION__)               \
                  << " Failed: " << expression
