#pragma once

// Windows and monitors a user may choose to share.

#include <stdint.h>

#include <string>
#include <vector>

namespace rtc {

// A top-level window, by its handle of the window system; 0 is none.
class WindowId {
 public:
  typedef uint64_t IdType;

  WindowId() : id_(0) {}
  explicit WindowId(IdType id) : id_(id) {}

  IdType id() const { return id_; }
  bool IsValid() const { return id_ != 0; }
  bool Equals(const WindowId& other) const { return id_ == other.id_; }

 private:
  IdType id_;
};

// A monitor: its handle of the window system and its place in the list it
// was found in.
class DesktopId {
 public:
  typedef uint64_t IdType;

  DesktopId() : id_(0), index_(-1) {}
  DesktopId(IdType id, int index) : id_(id), index_(index) {}

  IdType id() const { return id_; }
  int index() const { return index_; }
  bool IsValid() const { return index_ != -1; }
  bool Equals(const DesktopId& other) const {
    return id_ == other.id_ && index_ == other.index_;
  }

 private:
  IdType id_;
  int index_;
};

class WindowDescription {
 public:
  WindowDescription() {}
  WindowDescription(const WindowId& id, const std::string& title)
      : id_(id), title_(title) {}

  const WindowId& id() const { return id_; }
  void set_id(const WindowId& id) { id_ = id; }
  // UTF-8.
  const std::string& title() const { return title_; }
  void set_title(const std::string& title) { title_ = title; }

 private:
  WindowId id_;
  std::string title_;
};

class DesktopDescription {
 public:
  DesktopDescription() : primary_(false) {}
  DesktopDescription(const DesktopId& id, const std::string& title)
      : id_(id), title_(title), primary_(false) {}

  const DesktopId& id() const { return id_; }
  void set_id(const DesktopId& id) { id_ = id; }
  const std::string& title() const { return title_; }
  void set_title(const std::string& title) { title_ = title; }
  bool primary() const { return primary_; }
  void set_primary(bool primary) { primary_ = primary; }

 private:
  DesktopId id_;
  std::string title_;
  bool primary_;
};

typedef std::vector<WindowDescription> WindowDescriptionList;
typedef std::vector<DesktopDescription> DesktopDescriptionList;

class WindowPicker {
 public:
  virtual ~WindowPicker() {}
  virtual bool Init() = 0;

  // Whether |id| names a window that is shown.
  virtual bool IsVisible(const WindowId& id) = 0;
  // Asks for the window to come to the front; true when that was granted.
  virtual bool MoveToFront(const WindowId& id) = 0;

  // Appends the windows a user may share; false when they cannot be listed.
  virtual bool GetWindowList(WindowDescriptionList* descriptions) = 0;
  // Appends the monitors; false (and nothing appended) when they cannot be
  // listed.
  virtual bool GetDesktopList(DesktopDescriptionList* descriptions) = 0;
  // The monitor's size in pixels; false when |id| names no monitor.
  virtual bool GetDesktopDimensions(const DesktopId& id,
                                    int* width,
                                    int* height) = 0;
};

}  // namespace rtc
