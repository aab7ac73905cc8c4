#include "recbox/writer_factory.h"

MediaFile* CreateWriter(const std::string&,
                        int32_t,
                        vexo::nyx::VideoCodec,
                        int32_t) {
  return nullptr;
}
