#include "talk/media/base/hybriddataengine.h"

namespace cricket {

HybridDataEngine::HybridDataEngine(DataEngineInterface* first,
                                   DataEngineInterface* second)
    : first_(first), second_(second) {
  if (first_)
    codecs_ = first_->data_codecs();
  if (second_) {
    codecs_.insert(codecs_.end(), second_->data_codecs().begin(),
                   second_->data_codecs().end());
  }
}

HybridDataEngine::~HybridDataEngine() {
  codecs_.clear();
  second_.reset();
  first_.reset();
}

DataMediaChannel* HybridDataEngine::CreateChannel(
    DataChannelType data_channel_type) {
  DataMediaChannel* channel =
      first_ ? first_->CreateChannel(data_channel_type) : nullptr;
  if (!channel && second_)
    channel = second_->CreateChannel(data_channel_type);
  return channel;
}

}  // namespace cricket
