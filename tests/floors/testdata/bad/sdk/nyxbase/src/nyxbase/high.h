#pragma once
#include "webrtc/base/low.h"
