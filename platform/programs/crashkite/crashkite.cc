// The crash reporter the client starts after a crash, with the program's
// name as its one argument. This one records the call; the dumps stay in
// the data root's custom/crash for the next feedback.

#include "record_call.h"

int main(int argc, char** argv) {
  return programs::recordCall("crashkite", argc, argv) ? 0 : 1;
}
