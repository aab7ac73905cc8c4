#pragma once

// The library's simulation for tests: chosen with Use() before
// MXSDK_Initialize, it keeps a journal of every call (texts and records
// deep-copied), answers each function with a result and a match key the
// test sets, and runs scripted answers on a callback thread of its own,
// after the call returned or, in "answer before return" mode, while the
// call is still running.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mxsdk/mx_call.h"
#include "mxsdk/mxsdk.h"

namespace mxsim {

struct Row {
  std::string function;
  bool keyed = false;
  bool keyPointerNull = false;
  uint32_t key = 0;  // the key written (0 when none was)
  int result = 0;
  std::vector<mxsdk::Arg> args;

  // Argument |i| as a text or byte image, or as a number.
  const std::string& text(size_t i) const { return args.at(i).bytes; }
  int64_t number(size_t i) const { return args.at(i).i; }
};

enum class KeyMode {
  kCounter,    // 1, 2, 3 ... shared by every function (the default)
  kFixed,      // always the value given
  kUnwritten,  // the key is left 0
};

// From now on MXSDK_Initialize starts the simulation.
MXSDK_API void Use();
// Empty journal, results 0, counter keys from 1, no scripts, answers after
// return, terminated fields; waits for answers still running.
MXSDK_API void Reset();
// Use, Reset, MXSDK_Initialize and a login of |user| with |token|: the
// start of most fixtures. Returns 0, or the failing call's result.
MXSDK_API int SignIn(const std::string& user, const std::string& token = "tok");

MXSDK_API std::vector<Row> Journal();
MXSDK_API std::vector<Row> JournalOf(const std::string& function);

MXSDK_API void SetResult(const std::string& function, int result);
MXSDK_API void SetKeys(const std::string& function, KeyMode mode, uint32_t value = 0);
// The id the send calls write into the caller's 128-byte buffer (cut to
// 127 bytes at a character boundary); "m" and the key when not set.
MXSDK_API void SetMessageId(const std::string& id);

using Answer = std::function<void(const Row& call)>;
// Runs |answer| on the simulation's callback thread for every call of
// |function| (the row is the call's journal row).
MXSDK_API void Script(const std::string& function, Answer answer);
// The scripted answer starts while the call still runs; the call returns
// once the answer finished or has been held up for |holdMs|.
MXSDK_API void SetAnswerBeforeReturn(bool on, int holdMs = 100);
// Waits until no scripted answer is queued or running.
MXSDK_API void WaitIdle();

// Calls |fire(i)| on |threads| threads at once (i = 0 .. threads-1), as the
// library's own threads would, and waits for them.
MXSDK_API void FireFromThreads(int threads, const std::function<void(int)>& fire);

// The tables the client registered (null before).
MXSDK_API const ConferenceCallbackTable* ConferenceTable();
MXSDK_API const MXMessageCallBackTable* MessageTable();
MXSDK_API const MXGeneralCallBackTable* GeneralTable();
MXSDK_API const MXVoIPCallBackTable* VoipTable();

// The log level and file last passed to SetTraceFlag, and the environment
// type and file last passed to SetServerEnvType, as the client passed them.
struct Settings {
  int traceLevel = 0;
  std::string traceFile;
  int serverEnvType = 0;
  std::string serverFile;
};
MXSDK_API Settings LastSettings();

// Fields the simulation's record builders fill run to the last byte of the
// field without a terminator when on.
MXSDK_API void SetUnterminatedFields(bool on);
MXSDK_API bool UnterminatedFields();
// Fills a text field as the simulation sends it: terminated (cut at a
// character boundary) or, in unterminated mode, every byte used with the
// text repeated.
MXSDK_API void FillText(char* field, size_t size, const std::string& text);
template <size_t N>
void FillText(char (&field)[N], const std::string& text) {
  FillText(field, N, text);
}

}  // namespace mxsim
