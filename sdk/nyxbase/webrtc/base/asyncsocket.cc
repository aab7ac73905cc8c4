#include "webrtc/base/asyncsocket.h"

namespace rtc {

AsyncSocket::AsyncSocket() {}

AsyncSocket::~AsyncSocket() {}

}  // namespace rtc
