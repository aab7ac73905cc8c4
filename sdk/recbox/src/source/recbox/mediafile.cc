/*
 * Builds a writer for the requested output and hands back a proxy around it, or null when
 * CreateWriter has none. A null name is turned into an empty string first.
 */
#include "recbox/mediafile.h"

#include <string>

#include "recbox/singlethreadmediafileproxy.h"
#include "recbox/writer_factory.h"

MediaFile* MediaFile::Create(const char* name,
                             int32_t format,
                             vexo::nyx::VideoCodec videoCodec,
                             int32_t mediaType) {
  MediaFile* writer = CreateWriter(name ? name : "", format, videoCodec,
                                   mediaType);
  if (!writer)
    return nullptr;
  return new SigleThreadMediaFileProxy(writer, mediaType);
}

void MediaFile::Destroy(MediaFile* mediaFile) {
  delete mediaFile;
}
