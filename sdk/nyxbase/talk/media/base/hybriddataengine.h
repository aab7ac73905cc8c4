#pragma once

// Two data engines as one: channels from the first when it serves the
// kind, else from the second; the codecs of both, first engine's first.

#include <memory>
#include <vector>

#include "talk/media/base/dataengineinterface.h"

namespace cricket {

class HybridDataEngine : public DataEngineInterface {
 public:
  // Owns both; |second| may be null.
  HybridDataEngine(DataEngineInterface* first, DataEngineInterface* second);
  ~HybridDataEngine() override;

  DataMediaChannel* CreateChannel(DataChannelType data_channel_type) override;
  const std::vector<DataCodec>& data_codecs() override { return codecs_; }

 private:
  std::unique_ptr<DataEngineInterface> first_;
  std::unique_ptr<DataEngineInterface> second_;
  std::vector<DataCodec> codecs_;
};

}  // namespace cricket
