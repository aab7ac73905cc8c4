/*
 * Each function formats its value into a stack buffer with snprintf, which cuts text that is too
 * long instead of overrunning, and returns a string copy.
 */
#include "comm/formatters.h"

#include <stdio.h>
#include <sys/time.h>
#include <time.h>

namespace vexo {

std::string count2String(uint32_t count) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%u", count);
  return buf;
}

std::string duration2String(uint32_t ms) {
  char buf[32];
  // 1000 still prints as "1000ms"; above it the integer division drops the remainder, so 1999
  // prints as "1s".
  if (ms <= 1000)
    snprintf(buf, sizeof(buf), "%ums", ms);
  else
    snprintf(buf, sizeof(buf), "%us", ms / 1000);
  return buf;
}

std::string size2String(uint64_t bytes) {
  char buf[32];
  if (bytes <= 1024) {
    snprintf(buf, sizeof(buf), "%ub", static_cast<unsigned>(bytes));
  } else if (bytes <= 1048576) {
    snprintf(buf, sizeof(buf), "%.2fk",
             static_cast<double>(static_cast<float>(bytes) / 1000.0f));
  } else {
    snprintf(buf, sizeof(buf), "%.2fm",
             static_cast<double>(static_cast<float>(bytes) / 1048576.0f));
  }
  return buf;
}

std::string codec2String(const nyx::AudioCodecInst& codec) {
  char buf[64];
  // Holds 32 characters and the terminator, so even a long codec name leaves 31 characters of the
  // line for the numbers.
  char name[33];
  snprintf(name, sizeof(name), "%s", codec.plname);
  snprintf(buf, sizeof(buf), "%s %d %d %d %d %d", name, codec.pltype,
           codec.plfreq, codec.channels, codec.pacsize, codec.rate);
  return buf;
}

std::string now2String() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm local;
  // localtime_r fills the caller's struct; localtime would share one static buffer between
  // threads.
  localtime_r(&secs, &local);
  char buf[64];
  snprintf(buf, sizeof(buf), "%04d%02d%02d %02d:%02d:%02d.%03d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec,
           static_cast<int>(tv.tv_usec / 1000));
  return buf;
}

}  // namespace vexo
