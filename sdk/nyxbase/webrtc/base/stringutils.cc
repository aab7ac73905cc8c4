#include "webrtc/base/stringutils.h"
