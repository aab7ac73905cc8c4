/*
 * Converts a recording between the engine's record and the C record, whose url list is heap memory
 * it owns. Going out, the old list is released, the fixed fields are filled and a new list is
 * built; coming back, texts are read bounded by their fields and the list is copied into strings.
 */
#include "src/apiimp/capi_recordinfo.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "src/apiimp/capi_frame.h"

namespace rtcimp {

namespace {

// Size of each url buffer: at most 255 characters and a terminator, so a 300-character url keeps
// its first 255.
constexpr size_t kUrlBytes = 256;

}  // namespace

void RecordCpp2C(const vexo::nyx::RecordInfo& from, NYXRecordInfo& to) {
  // Has to run before the list is replaced, or the old buffers would leak; the record passed in
  // must be initialised.
  NYXRecordInfoRelease(&to);
  CopyTextField(from.id, to.id);
  CopyTextField(from.name, to.name);
  CopyTextField(from.description, to.description);
  CopyTextField(from.tags, to.tags);
  CopyTextField(from.userId, to.userId);
  CopyTextField(from.createTime, to.createTime);
  CopyTextField(from.roomId, to.roomId);
  CopyTextField(from.url, to.url);
  to.fileType = static_cast<int32_t>(from.fileType);
  to.audioType = static_cast<int32_t>(from.audioType);
  to.videoType = static_cast<int32_t>(from.videoType);
  to.size = from.size;
  to.duration = from.duration;
  to.status = static_cast<int32_t>(from.status);
  if (from.urls.empty())
    return;
  to.urls = static_cast<char**>(calloc(from.urls.size(), sizeof(char*)));
  if (!to.urls)
    return;
  for (const std::string& url : from.urls) {
    char* buffer = static_cast<char*>(calloc(kUrlBytes, 1));
    if (!buffer)
      break;
    memcpy(buffer, url.data(), std::min(url.size(), kUrlBytes - 1));
    // The count grows only after a buffer exists: if the third allocation fails, the first two
    // urls stay and urlCount is 2.
    to.urls[to.urlCount++] = buffer;
  }
  // No url was stored, so the empty array goes too.
  if (!to.urlCount) {
    free(to.urls);
    to.urls = nullptr;
  }
}

void RecordC2Cpp(const NYXRecordInfo& from, vexo::nyx::RecordInfo& to) {
  to.id = TextOfField(from.id);
  to.name = TextOfField(from.name);
  to.description = TextOfField(from.description);
  to.tags = TextOfField(from.tags);
  to.userId = TextOfField(from.userId);
  to.createTime = TextOfField(from.createTime);
  to.roomId = TextOfField(from.roomId);
  to.url = TextOfField(from.url);
  to.fileType = static_cast<vexo::nyx::uint32>(from.fileType);
  to.audioType = static_cast<vexo::nyx::RecordAudioType>(from.audioType);
  to.videoType = static_cast<vexo::nyx::RecordVideoType>(from.videoType);
  to.size = from.size;
  to.duration = from.duration;
  to.status = static_cast<vexo::nyx::uint32>(from.status);
  to.urls.clear();
  if (!from.urls)
    return;
  for (uint32_t i = 0; i < from.urlCount; ++i) {
    const char* url = from.urls[i];
    to.urls.push_back(url ? std::string(url, strnlen(url, kUrlBytes))
                          : std::string());
  }
}

}  // namespace rtcimp
