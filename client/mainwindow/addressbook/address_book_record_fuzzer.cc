// The address book comes from the account platform: whatever JSON object
// arrives, each reader fills its record and returns true, never a crash.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#if defined(__SANITIZE_ADDRESS__)
#define NYX_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NYX_FUZZ_LSAN 1
#endif
#endif
#ifdef NYX_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  // Qt 5.15's JSON parser itself loses blocks on some malformed texts;
  // what it allocates is left out of the leak check, what the readers do
  // with its result is not.
#ifdef NYX_FUZZ_LSAN
  __lsan_disable();
#endif
  const QJsonObject json = QJsonDocument::fromJson(bytes).object();
#ifdef NYX_FUZZ_LSAN
  __lsan_enable();
#endif
  AddressBookDepartment department, compactDepartment;
  AddressBookPerson person, compactPerson, seatPerson;
  if (!department.readFromJson(json) ||
      !compactDepartment.readFromCompactJson(json) ||
      !person.readFromJson(json) || !compactPerson.readFromCompactJson(json) ||
      !seatPerson.readFromSeatJson(json))
    abort();
  // A department read from the reply always has an id once it read a key.
  if (!json.isEmpty() && department.getId() == 0)
    abort();
  (void)person.getCallStatusText();
  return 0;
}
