#pragma once

// An optional setting: a value with a "set" flag. Unset means "leave the
// current state alone".

#include <sstream>
#include <string>

namespace cricket {

template <class T>
class Settable {
 public:
  Settable() : set_(false), val_() {}
  explicit Settable(T val) : set_(true), val_(val) {}

  bool IsSet() const { return set_; }
  // False, with |out| untouched, when unset.
  bool Get(T* out) const {
    if (set_)
      *out = val_;
    return set_;
  }
  T GetWithDefaultIfUnset(const T& default_value) const {
    return set_ ? val_ : default_value;
  }
  void Set(T val) {
    set_ = true;
    val_ = val;
  }
  void Clear() {
    Set(T());
    set_ = false;
  }
  // Takes |o|'s value when |o| is set.
  void SetFrom(const Settable<T>& o) {
    if (o.set_)
      Set(o.val_);
  }

  bool operator==(const Settable<T>& o) const {
    return set_ == o.set_ && (!set_ || val_ == o.val_);
  }
  bool operator!=(const Settable<T>& o) const { return !(*this == o); }

 protected:
  bool set_;
  T val_;
};

inline void PrintSettableValue(std::ostream& os, bool value) {
  os << (value ? "true" : "false");
}
template <class T>
void PrintSettableValue(std::ostream& os, const T& value) {
  os << +value;  // 16-bit values print as numbers.
}

// "key: value, " for a set value, nothing otherwise.
template <class T>
std::string ToStringIfSet(const char* key, const Settable<T>& val) {
  std::ostringstream os;
  T value;
  if (val.Get(&value)) {
    os << key << ": ";
    PrintSettableValue(os, value);
    os << ", ";
  }
  return os.str();
}

}  // namespace cricket
