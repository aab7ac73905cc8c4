/*
 * Splits a path text into folder, base name and extension, and joins them again. SetPathname cuts
 * at the last separator and hands the halves to SetFolder and SetFilename; the latter cuts at the
 * last dot and leaves any refusal to SetExtension and SetBasename. Because the folder setters end
 * a non-empty folder with a separator, joining is plain concatenation.
 */
#include "webrtc/base/pathutils.h"

namespace rtc {

namespace {

// Must list the same characters as IsFolderDelimiter: this one is for searching, the other for
// testing a folder's last character.
const char kFolderDelimiters[] = "/\\";

bool IsFolderDelimiter(char c) {
  return c == '/' || c == '\\';
}

bool HasFolderDelimiter(const std::string& text) {
  return text.find_first_of(kFolderDelimiters) != std::string::npos;
}

}  // namespace

Pathname::Pathname() : folder_delimiter_('/') {}

Pathname::Pathname(const std::string& pathname) : folder_delimiter_('/') {
  SetPathname(pathname);
}

Pathname::Pathname(const Pathname&) = default;
Pathname& Pathname::operator=(const Pathname&) = default;

bool Pathname::empty() const {
  return folder_.empty() && basename_.empty() && extension_.empty();
}

void Pathname::clear() {
  folder_.clear();
  basename_.clear();
  extension_.clear();
}

std::string Pathname::pathname() const {
  if (empty())
    return std::string(".") + folder_delimiter_;
  return folder_ + basename_ + extension_;
}

bool Pathname::SetPathname(const std::string& pathname) {
  const size_t pos = pathname.find_last_of(kFolderDelimiters);
  if (pos == std::string::npos) {
    // A bare file name also drops the folder held before.
    SetFolder(std::string());
    return SetFilename(pathname);
  }
  SetFolder(pathname.substr(0, pos + 1));
  return SetFilename(pathname.substr(pos + 1));
}

std::string Pathname::parent_folder() const {
  // A single character has no level above it, and the check keeps size() - 2 below from wrapping
  // around.
  if (folder_.size() < 2)
    return std::string();
  // Starts just before the closing separator: for "/a/b/" the search runs back from index 3, finds
  // index 2 and yields "/a/".
  const size_t pos =
      folder_.find_last_of(kFolderDelimiters, folder_.size() - 2);
  if (pos == std::string::npos)
    return std::string();
  return folder_.substr(0, pos + 1);
}

void Pathname::SetFolder(const std::string& folder) {
  folder_ = folder;
  if (!folder_.empty() && !IsFolderDelimiter(folder_.back()))
    folder_.push_back(folder_delimiter_);
}

void Pathname::AppendFolder(const std::string& folder) {
  folder_.append(folder);
  if (!folder_.empty() && !IsFolderDelimiter(folder_.back()))
    folder_.push_back(folder_delimiter_);
}

bool Pathname::SetBasename(const std::string& basename) {
  if (HasFolderDelimiter(basename))
    return false;
  basename_ = basename;
  return true;
}

bool Pathname::SetExtension(const std::string& extension) {
  // The dot search skips the first character, so ".txt" passes and ".a.b" does not. An empty text
  // passes too and clears the extension.
  if (HasFolderDelimiter(extension) ||
      extension.find('.', 1) != std::string::npos) {
    return false;
  }
  extension_ = extension;
  if (!extension_.empty() && extension_[0] != '.')
    extension_.insert(extension_.begin(), '.');
  return true;
}

std::string Pathname::filename() const {
  return basename_ + extension_;
}

bool Pathname::SetFilename(const std::string& filename) {
  const size_t pos = filename.rfind('.');
  if (pos == std::string::npos || pos == 0) {
    extension_.clear();
    return SetBasename(filename);
  }
  // The extension goes first: when it is refused, && stops before the base name is touched.
  return SetExtension(filename.substr(pos)) &&
         SetBasename(filename.substr(0, pos));
}

}  // namespace rtc
