#pragma once

// The owner of a content's channels. Channels are created and destroyed
// by component; a channel asks its transport to delete it.

namespace cricket {

class Transport {
 public:
  virtual ~Transport() {}

  // Deletes the channel of |component| once no holder needs it.
  virtual void DestroyChannel(int component) = 0;
};

}  // namespace cricket
