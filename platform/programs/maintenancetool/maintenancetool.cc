// The maintenance tool the updater starts ("--updater"). This one records
// the call and installs nothing.

#include "record_call.h"

int main(int argc, char** argv) {
  return programs::recordCall("maintenancetool", argc, argv) ? 0 : 1;
}
