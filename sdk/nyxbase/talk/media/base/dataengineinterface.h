#pragma once

// The data engine interface: data channels of one kind and their codecs.

#include <vector>

#include "talk/media/base/codec.h"
#include "talk/media/base/mediachannel.h"

namespace cricket {

class DataEngineInterface {
 public:
  virtual ~DataEngineInterface() {}
  // A new channel owned by the caller, or null for a kind not served here.
  virtual DataMediaChannel* CreateChannel(DataChannelType type) = 0;
  virtual const std::vector<DataCodec>& data_codecs() = 0;
};

}  // namespace cricket
