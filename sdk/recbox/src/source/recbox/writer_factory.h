#pragma once

// The writer behind each output kind.

#include <string>

#include "recbox/mediafile.h"

// Null for a kind without a writer.
MediaFile* CreateWriter(const std::string& name,
                        int32_t format,
                        vexo::nyx::VideoCodec videoCodec,
                        int32_t mediaType);
