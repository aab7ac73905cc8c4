#include "webrtc/base/exp_filter.h"
