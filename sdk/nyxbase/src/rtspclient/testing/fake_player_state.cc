/*
 * Holds the one state, built on the first call, for the whole process.
 */
#include "src/rtspclient/testing/fake_player_state.h"

namespace rtcimp {
namespace testing {

FakePlayerState* GetFakePlayerState() {
  static FakePlayerState state;
  return &state;
}

}  // namespace testing
}  // namespace rtcimp
