#include <memory>

#include "mxsdk/mx_library.h"

namespace mxsdk {
namespace {

// Until the connection to the service is written, every request fails as
// a network failure would.
class UnconnectedBackend : public Backend {
 public:
  int Initialize() override { return 0; }
  void Uninitialize() override {}
  int Handle(Call& /*call*/, uint32_t* /*key*/) override { return MXSDK_ERR_NETWORK; }
};

}  // namespace

std::unique_ptr<Backend> MakeNetworkBackend() {
  return std::make_unique<UnconnectedBackend>();
}

}  // namespace mxsdk
