#include "webrtc/base/ratetracker.h"
