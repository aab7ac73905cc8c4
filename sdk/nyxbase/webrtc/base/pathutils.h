#pragma once

#include <string>

namespace rtc {

// A path split into folder, base name and extension:
//   /data/logs/app.log  ->  "/data/logs/" + "app" + ".log"
// Both '/' and '\' separate folders when a text is split; '/' is added where
// a separator is missing. The folder, when not empty, ends in a separator;
// the extension, when not empty, starts with its only '.'.
class Pathname {
 public:
  Pathname();
  explicit Pathname(const std::string& pathname);
  Pathname(const Pathname&);
  Pathname& operator=(const Pathname&);

  char folder_delimiter() const { return folder_delimiter_; }

  // All three parts empty.
  bool empty() const;
  void clear();

  // folder + basename + extension; "./" (the current folder) when empty.
  std::string pathname() const;
  // Splits at the last separator into folder and file name. The result is
  // that of SetFilename.
  bool SetPathname(const std::string& pathname);

  std::string folder() const { return folder_; }
  // The folder one level up ("/a/b/" -> "/a/"), empty when there is none.
  std::string parent_folder() const;
  // A separator is added when |folder| is not empty and lacks one.
  void SetFolder(const std::string& folder);
  // "/a/" + "b" -> "/a/b/".
  void AppendFolder(const std::string& folder);

  std::string basename() const { return basename_; }
  // False when |basename| holds a separator.
  bool SetBasename(const std::string& basename);

  std::string extension() const { return extension_; }
  // "txt" is stored as ".txt". False when |extension| holds a separator or
  // a '.' after its first character.
  bool SetExtension(const std::string& extension);

  // basename + extension.
  std::string filename() const;
  // The last '.' (unless it is the first character, as in ".profile")
  // starts the extension. False when a part is refused; a refused
  // extension leaves the base name alone.
  bool SetFilename(const std::string& filename);

 private:
  std::string folder_;
  std::string basename_;
  std::string extension_;
  char folder_delimiter_;
};

}  // namespace rtc
