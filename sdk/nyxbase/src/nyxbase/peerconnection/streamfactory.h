#pragma once

// Turns device ids into local media. One process-wide factory, reference
// counted (rtcimp::GetStreamFactory).

#include "nyx_export.h"
#include "src/nyxbase/peerconnection/resolutionfilter.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class NYXBASE_API StreamFactory : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<StreamFactory> Create();

  const ResolutionFilter& resolution_filter() const { return filter_; }

 protected:
  // Reads base option 12 into the resolution filter's limits.
  StreamFactory();
  ~StreamFactory() override;

 private:
  ResolutionFilter filter_;
};

}  // namespace rtcimp
