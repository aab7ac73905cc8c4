#pragma once

// The application's description of the system it runs on: a JSON text whose
// "os", "net" and "endpoint" members the room core puts into its join
// request.

#include <mutex>
#include <string>

namespace rtcimp {

class SystemInfo {
 public:
  // Keeps |text|; takes the three members from it when it is a JSON object
  // (absent members read ""), and keeps the previous ones when it is not.
  void set(const std::string& text);
  void get(std::string* os, std::string* net, std::string* endpoint) const;
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  std::string os_;
  std::string net_;
  std::string endpoint_;
};

}  // namespace rtcimp
