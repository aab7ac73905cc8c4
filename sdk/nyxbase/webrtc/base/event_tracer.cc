#include "webrtc/base/event_tracer.h"
