/*
 * Copies the SDK's C records into Qt values that hold their own text, so a result can outlive the
 * record it came from. A person state goes through fillState in both the single and the list form,
 * while person info is copied field by field with fromMxField. Nothing is kept between calls.
 */
#include "agents/sdk_records.h"

#include <cstring>

#include "agents/mx_text.h"

namespace {

// A text field, read no further than its end (strnlen is the fast scan
// for the user-state lists, which come by the hundred).
template <size_t N>
QString fieldText(const char (&field)[N]) {
  return QString::fromUtf8(field, int(strnlen(field, N)));
}

void fillState(const MXPersonState& state, Agent_PersonState* out) {
  out->text1 = fieldText(state.text1);
  out->text2 = fieldText(state.text2);
  out->text3 = fieldText(state.text3);
  out->text4 = fieldText(state.text4);
  out->value1 = state.value1;
  out->value2 = state.value2;
  out->value3 = state.value3;
  out->value4 = state.value4;
}

}  // namespace

Agent_PersonInfo personInfoFrom(const MXPersonInfo& info) {
  Agent_PersonInfo out;
  out.value1 = info.value1;
  out.value2 = info.value2;
  out.value3 = info.value3;
  out.text1 = fromMxField(info.text1);
  out.text2 = fromMxField(info.text2);
  out.text3 = fromMxField(info.text3);
  return out;
}

Agent_PersonState personStateFrom(const MXPersonState& state) {
  Agent_PersonState out;
  fillState(state, &out);
  return out;
}

QList<Agent_PersonState> personStatesFrom(int count, const MXPersonState* states) {
  QList<Agent_PersonState> list;
  if (!states || count < 1)
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Appended empty and then filled in place, so no finished record is copied into the list.
    list.append(Agent_PersonState());
    fillState(states[i], &list.last());
  }
  return list;
}
