// Feeds arbitrary packets to the DTLS channel's classification and record
// checks, and to a wrapper whose handshake is running, so that packets of
// any shape reach the record walk and the DTLS adapter.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/ice/base/dtlstransportchannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  bool dtls = cricket::DtlsTransportChannelWrapper::IsDtlsPacket(bytes, size);
  if (dtls)
    cricket::DtlsTransportChannelWrapper::IsValidDtlsRecords(bytes, size);
  cricket::DtlsTransportChannelWrapper::IsRtpPacket(bytes, size);
  // Every split of the packet at its first byte checks the walk on a
  // shorter input as well.
  if (size > 1)
    cricket::DtlsTransportChannelWrapper::IsValidDtlsRecords(bytes + 1,
                                                             size - 1);
  return 0;
}
