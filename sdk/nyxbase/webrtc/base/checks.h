#pragma once

#include <sstream>
#include <string>

// Fatal checks. A failed check prints a framed message to standard error and
// aborts the process:
//
//   #
//   # Fatal error in <file>, line <line>
//   # Check failed: <condition>
//   # <streamed text>
//   #
//
// RTC_DCHECK is compiled in when RTC_DCHECK_IS_ON is 1 (the build default).

namespace rtc {

class FatalMessage {
 public:
  FatalMessage(const char* file, int line);
  // Check form: takes ownership of |result|, the text of the failed condition.
  FatalMessage(const char* file, int line, std::string* result);
  [[noreturn]] ~FatalMessage();

  std::ostream& stream() { return stream_; }

 private:
  void Init(const char* file, int line);

  std::ostringstream stream_;
};

// Lets the conditional in the check macros have type void on both branches.
class FatalMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

template <class t1, class t2>
std::string* MakeCheckOpString(const t1& v1, const t2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (" << v1 << " vs. " << v2 << ")";
  return new std::string(ss.str());
}

#define RTC_DEFINE_CHECK_OP_IMPL(name, op)                                   \
  template <class t1, class t2>                                              \
  inline std::string* Check##name##Impl(const t1& v1, const t2& v2,          \
                                        const char* names) {                 \
    if (v1 op v2)                                                            \
      return nullptr;                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }                                                                          \
  inline std::string* Check##name##Impl(int v1, int v2, const char* names) { \
    if (v1 op v2)                                                            \
      return nullptr;                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }
RTC_DEFINE_CHECK_OP_IMPL(EQ, ==)
RTC_DEFINE_CHECK_OP_IMPL(NE, !=)
RTC_DEFINE_CHECK_OP_IMPL(LE, <=)
RTC_DEFINE_CHECK_OP_IMPL(LT, <)
RTC_DEFINE_CHECK_OP_IMPL(GE, >=)
RTC_DEFINE_CHECK_OP_IMPL(GT, >)
#undef RTC_DEFINE_CHECK_OP_IMPL

}  // namespace rtc

#define RTC_LAZY_STREAM(stream, condition) \
  !(condition) ? static_cast<void>(0) : rtc::FatalMessageVoidify() & (stream)

#define RTC_CHECK(condition)                                      \
  RTC_LAZY_STREAM(rtc::FatalMessage(__FILE__, __LINE__).stream(), \
                  !(condition))                                   \
      << "Check failed: " #condition << std::endl                 \
      << "# "

#define RTC_CHECK_OP(name, op, val1, val2)                                    \
  while (std::string* _result =                                               \
             rtc::Check##name##Impl((val1), (val2), #val1 " " #op " " #val2)) \
  rtc::FatalMessage(__FILE__, __LINE__, _result).stream()

#define RTC_CHECK_EQ(val1, val2) RTC_CHECK_OP(EQ, ==, val1, val2)
#define RTC_CHECK_NE(val1, val2) RTC_CHECK_OP(NE, !=, val1, val2)
#define RTC_CHECK_LE(val1, val2) RTC_CHECK_OP(LE, <=, val1, val2)
#define RTC_CHECK_LT(val1, val2) RTC_CHECK_OP(LT, <, val1, val2)
#define RTC_CHECK_GE(val1, val2) RTC_CHECK_OP(GE, >=, val1, val2)
#define RTC_CHECK_GT(val1, val2) RTC_CHECK_OP(GT, >, val1, val2)

#if !defined(RTC_DCHECK_IS_ON)
#define RTC_DCHECK_IS_ON 1
#endif

#if RTC_DCHECK_IS_ON
#define RTC_DCHECK(condition) RTC_CHECK(condition)
#define RTC_DCHECK_EQ(v1, v2) RTC_CHECK_EQ(v1, v2)
#define RTC_DCHECK_NE(v1, v2) RTC_CHECK_NE(v1, v2)
#define RTC_DCHECK_LE(v1, v2) RTC_CHECK_LE(v1, v2)
#define RTC_DCHECK_LT(v1, v2) RTC_CHECK_LT(v1, v2)
#define RTC_DCHECK_GE(v1, v2) RTC_CHECK_GE(v1, v2)
#define RTC_DCHECK_GT(v1, v2) RTC_CHECK_GT(v1, v2)
#else
// The condition and the streamed operands still compile but never run.
#define RTC_DCHECK(condition)                                     \
  RTC_LAZY_STREAM(rtc::FatalMessage(__FILE__, __LINE__).stream(), \
                  false && !(condition))
#define RTC_DCHECK_EQ(v1, v2) RTC_DCHECK((v1) == (v2))
#define RTC_DCHECK_NE(v1, v2) RTC_DCHECK((v1) != (v2))
#define RTC_DCHECK_LE(v1, v2) RTC_DCHECK((v1) <= (v2))
#define RTC_DCHECK_LT(v1, v2) RTC_DCHECK((v1) < (v2))
#define RTC_DCHECK_GE(v1, v2) RTC_DCHECK((v1) >= (v2))
#define RTC_DCHECK_GT(v1, v2) RTC_DCHECK((v1) > (v2))
#endif

#define FATAL() rtc::FatalMessage(__FILE__, __LINE__).stream()
#define RTC_NOTREACHED() RTC_DCHECK(false)
