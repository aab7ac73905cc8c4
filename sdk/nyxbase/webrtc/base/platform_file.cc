#include "webrtc/base/platform_file.h"
