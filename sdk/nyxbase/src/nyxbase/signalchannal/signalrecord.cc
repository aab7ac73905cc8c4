/*
 * Packs payloads into length-prefixed records and cuts a byte stream back into them. Bytes are
 * written at free_data() and announced with Added; Cut then walks the held bytes from the start
 * and keeps only an unfinished tail. held_ stays within capacity_ as long as callers add no more
 * than free_size().
 */
#include "src/nyxbase/signalchannal/signalrecord.h"

#include <string.h>

namespace rtcbase {

char* PackSignalRecord(const char* payload, int len, uint16_t* record_size) {
  if (!payload || len < 0 || len > kMaxSignalPayload)
    return nullptr;
  char* record = new char[len + kSignalRecordHeader];
  // High byte first: a length of 300 is stored as 01 2c.
  record[0] = static_cast<char>((len >> 8) & 0xff);
  record[1] = static_cast<char>(len & 0xff);
  if (len > 0)
    memcpy(record + kSignalRecordHeader, payload, len);
  if (record_size)
    *record_size = static_cast<uint16_t>(len + kSignalRecordHeader);
  return record;
}

char* MakeOpenPrologue(int size) {
  if (size < kOpenPrologueSize)
    return nullptr;
  char* prologue = new char[size];
  memset(prologue, 0, size);
  prologue[0] = 'X';
  memcpy(prologue + 1, "vexanyx", 7);
  const uint16_t version = (2 << 8) + 1;
  prologue[8] = static_cast<char>(version >> 8);
  prologue[9] = static_cast<char>(version & 0xff);
  return prologue;
}

SignalRecordBuffer::SignalRecordBuffer(size_t capacity)
    : data_(new char[capacity]), capacity_(capacity), held_(0) {
  memset(data_, 0, capacity_);
}

SignalRecordBuffer::~SignalRecordBuffer() {
  delete[] data_;
}

void SignalRecordBuffer::Reset() {
  memset(data_, 0, capacity_);
  held_ = 0;
}

SignalRecordBuffer::CutResult SignalRecordBuffer::Cut(
    const std::function<bool(const char*, int)>& deliver) {
  CutResult result = {0, false, false};
  size_t pos = 0;
  while (held_ - pos >= static_cast<size_t>(kSignalRecordHeader)) {
    const unsigned char* p = reinterpret_cast<unsigned char*>(data_ + pos);
    const size_t len = (static_cast<size_t>(p[0]) << 8) | p[1];
    // With 00 05 and three payload bytes held, 5 is below 7, so the record waits for more.
    if (held_ - pos < len + kSignalRecordHeader)
      break;
    pos += kSignalRecordHeader;
    const char* payload = data_ + pos;
    pos += len;
    ++result.records;
    if (!deliver(payload, static_cast<int>(len))) {
      // held_ is left alone too: a Reset during the call has set it to 0, and storing the old rest
      // would bring back discarded bytes.
      result.stopped = true;
      return result;
    }
  }
  const size_t rest = held_ - pos;
  // With pos at 0 an unfinished record is already at the start. The two ranges may overlap, hence
  // memmove.
  if (pos > 0 && rest > 0) {
    memmove(data_, data_ + pos, rest);
    result.moved_rest = true;
  }
  held_ = rest;
  return result;
}

}  // namespace rtcbase
