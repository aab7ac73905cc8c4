#include "agents/sdk_records.h"

#include "agents/mx_text.h"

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
  out.text1 = fromMxField(state.text1);
  out.text2 = fromMxField(state.text2);
  out.text3 = fromMxField(state.text3);
  out.text4 = fromMxField(state.text4);
  out.value1 = state.value1;
  out.value2 = state.value2;
  out.value3 = state.value3;
  out.value4 = state.value4;
  return out;
}

QList<Agent_PersonState> personStatesFrom(int count, const MXPersonState* states) {
  QList<Agent_PersonState> list;
  if (!states || count < 1)
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i)
    list.append(personStateFrom(states[i]));
  return list;
}
