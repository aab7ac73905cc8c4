#pragma once

// Arguments of the library's callbacks read from a fuzzer's bytes: numbers,
// C records, arrays with their counts, and text arguments. Past the end of
// the input every byte reads as 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // |count| records, zero-filled, then as much of the input as there is.
  template <typename T>
  std::vector<T> Records(size_t count) {
    return Fill<T>(count, 0);
  }
  // As Records, but filled first with a non-zero byte the input chooses, so
  // that every text field the input does not end runs to its last byte.
  template <typename T>
  std::vector<T> UnterminatedRecords(size_t count) {
    return Fill<T>(count, Byte() | 1);
  }
  // An array of up to four records with its own count, or a null array
  // with whatever count the input gives.
  template <typename T>
  const T* Array(std::vector<T>& storage, int* count, bool unterminated = false) {
    const uint8_t mode = Byte();
    if (mode & 1) {
      *count = Int();
      return nullptr;
    }
    storage = unterminated ? UnterminatedRecords<T>(mode % 5) : Records<T>(mode % 5);
    *count = static_cast<int>(storage.size());
    return storage.empty() ? nullptr : storage.data();
  }
  // A text argument (or null); it stays valid until the input is done, as
  // several may be taken for one call.
  const char* Text() {
    const uint8_t wanted = Byte();  // read before what remains is counted
    const size_t length = std::min<size_t>(wanted, size_ - pos_);
    texts_.emplace_back(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return Byte() & 1 ? nullptr : texts_.back().c_str();
  }

 private:
  template <typename T>
  std::vector<T> Fill(size_t count, uint8_t filler) {
    std::vector<T> out(count);
    for (T& record : out) {
      unsigned char* p = reinterpret_cast<unsigned char*>(&record);
      std::memset(p, filler, sizeof(T));
      const size_t n = std::min(sizeof(T), size_ - pos_);
      std::memcpy(p, data_ + pos_, n);
      pos_ += n;
    }
    return out;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::deque<std::string> texts_;
};
