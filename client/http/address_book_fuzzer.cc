// Address-book replies and cache files are outside text: no text may crash
// the reader, and what it builds must be a tree in which every department
// sits once.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QSet>
#include <QString>

#include "http/address_book.h"

namespace {

void walk(const DepartmentMap& map, QSet<const AddressBookDepartment*>& seen, int depth) {
  if (depth > 100000)
    abort();
  for (const DepartmentPtr& d : map) {
    if (seen.contains(d.data()))
      abort();
    seen.insert(d.data());
    walk(d->getSubDepartmentMap(), seen, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  const AddressBookReading first = readAddressBook(text, QJsonArray(), "/h/");
  // Read again against the first's departments, as a reply of persons
  // alone is.
  const AddressBookReading second =
      readAddressBook(text, first.state.departsSource, "/h/");
  for (const AddressBookReading* r : {&first, &second}) {
    if (r->outcome != AddressBookReading::kRead &&
        (!r->state.persons.isEmpty() || !r->state.departments.isEmpty()))
      abort();
    QSet<const AddressBookDepartment*> seen;
    walk(r->state.topDepartments, seen, 0);
    if (r->state.personsById.size() > r->state.persons.size())
      abort();
    for (const PersonPtr& p : r->state.persons) {
      const QString path = p->getHeadFilePath();
      if (!path.isEmpty() && (!path.startsWith("/h/") || path.mid(3).contains('/')))
        abort();
    }
  }
  return 0;
}
