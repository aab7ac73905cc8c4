/*
 * Turns the text of a contact-service reply into an AddressBookReading and holds nothing between
 * calls. The two status values are checked first, then departments are built and linked, then
 * persons are read. That order matters, because persons are filed through a hash made from the
 * finished department tree. Departments and persons are held by shared pointers, so the tree, the
 * flat lists and the lookup maps of one reading refer to the same objects.
 */
#include "http/address_book.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QUrl>

#include "core/records/json_fields.h"
#include "http/account_parsers.h"

namespace {

using address_book_json::digitsToInt;
using address_book_json::toInt;

// The departments of |source| in reply order, linked into |state|'s tree.
void readDepartments(const QJsonArray& source, AddressBookState& state) {
  state.departments.clear();
  state.topDepartments.clear();
  DepartmentList pending;
  for (const QJsonValue& value : source) {
    const QJsonObject element = value.toObject();
    if (element.isEmpty())
      continue;
    // The id must be digits inside a JSON string: a plain number such as 5 reads as 0 here, and
    // the element is skipped.
    const int id = digitsToInt(element.value(QLatin1String("departId")));
    if (id == 0)
      continue;
    const int parentId = digitsToInt(element.value(QLatin1String("parentDepartId")));
    DepartmentPtr department = DepartmentPtr::create();
    department->readFromJson(element);
    if (parentId == 0)
      state.topDepartments.insert(id, department);
    else
      pending << department;
    // Appended whether or not a parent turns up, so this list can hold departments that the tree
    // lacks.
    state.departments << department;
  }
  // Linking waits for the whole array because a child may be listed before its parent. Departments
  // that name each other as parent are never reached from the top, so they stay out and the tree
  // cannot loop.
  linkDepartments(state.topDepartments, pending);
}

// Every department of the tree under the id findDepartment would give for
// it, so that filing each person does not search the tree again.
QHash<int, DepartmentPtr> treeIndex(const DepartmentMap& map) {
  QHash<int, DepartmentPtr> index;
  // This level goes in first and deeper entries only fill ids still absent. With id 7 both at the
  // top and below department 3, the top one is kept.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it)
    index.insert(it.key(), it.value());
  for (const DepartmentPtr& department : map) {
    if (department->getSubDepartmentCount() == 0)
      continue;
    const QHash<int, DepartmentPtr> inner = treeIndex(department->getSubDepartmentMap());
    for (auto it = inner.constBegin(); it != inner.constEnd(); ++it) {
      if (!index.contains(it.key()))
        index.insert(it.key(), it.value());
    }
  }
  return index;
}

void readPersons(const QJsonArray& source,
                 const QString& headDir,
                 AddressBookReading& reading) {
  AddressBookState& state = reading.state;
  state.personsById.clear();
  state.persons.clear();
  state.personsByAccount.clear();
  QSet<QString> photoAddresses;
  photoAddresses.reserve(source.size());
  state.persons.reserve(source.size());
  reading.photos.reserve(source.size());
  QHash<int, DepartmentPtr> index = treeIndex(state.topDepartments);
  for (const QJsonValue& value : source) {
    const QJsonObject element = value.toObject();
    if (element.isEmpty())
      continue;
    PersonPtr person = PersonPtr::create();
    person->readFromJson(element);
    const int id = person->getId();
    // Dropped before it can create the placeholder or queue a photo.
    if (id == 0)
      continue;
    int departId = toInt(element.value(QLatin1String("departId")));
    if (departId == 0) {
      // One placeholder holds every person without a department.
      departId = AddressBookDepartment::kNoDepartmentId;
      if (!state.topDepartments.contains(departId)) {
        DepartmentPtr placeholder = DepartmentPtr::create();
        placeholder->readFromJson(element);
        state.topDepartments.insert(departId, placeholder);
        // A placeholder at the top hides a department of that id below.
        index.insert(departId, placeholder);
      }
    }
    // Null when the tree has no such department: the person then gets no department name but is
    // still listed and indexed below.
    if (const DepartmentPtr department = index.value(departId)) {
      person->setDepartmentName(department->getName());
      person->setDepartmentShortName(department->getName());
      department->addPerson(id, person);
    }
    const QString photo = person->getPhotoUrl();
    if (!photo.isEmpty() && photo.startsWith(QLatin1String("http"))) {
      const QString name = headFileName(photo.trimmed());
      if (!name.isEmpty()) {
        person->setHeadFilePath(headDir + name);
        // The untrimmed address is the key. The first person with it supplies the MD5; later ones
        // only get their head path.
        if (!photoAddresses.contains(photo)) {
          photoAddresses.insert(photo);
          reading.photos << qMakePair(photo, person->getPhotoMd5());
        }
      }
    }
    // A repeated id or account replaces the earlier entry in these maps while the list keeps both
    // persons, so the list may be longer than either map.
    state.personsById.insert(id, person);
    state.personsByAccount.insert(person->getAccount(), person);
    state.persons << person;
  }
}

}  // namespace

// Each parent first takes its children out of the pending list, then the recursion offers the rest
// to those children, so a whole chain is linked in one call however the reply ordered it.
void linkDepartments(const DepartmentMap& map, DepartmentList& pending) {
  if (pending.isEmpty())
    return;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    const DepartmentPtr& parent = it.value();
    for (int i = 0; i < pending.size();) {
      if (pending[i]->getParentId() == parent->getId()) {
        parent->addSubDepartment(pending[i]->getId(), pending[i]);
        // Removal shifts the next element into place i, so i must not advance here. It also
        // ensures that a department gets one parent only, even if two share the parent id.
        pending.removeAt(i);
      } else {
        ++i;
      }
    }
    if (parent->getSubDepartmentCount() > 0)
      linkDepartments(parent->getSubDepartmentMap(), pending);
    if (pending.isEmpty())
      return;
  }
}

// Looks through the whole level before going below it, then searches the subtrees in ascending id
// order. treeIndex must keep the same precedence.
DepartmentPtr findDepartment(const DepartmentMap& map, int id) {
  const auto found = map.constFind(id);
  if (found != map.constEnd())
    return found.value();
  for (const DepartmentPtr& department : map) {
    if (department->getSubDepartmentCount() == 0)
      continue;
    if (DepartmentPtr inner = findDepartment(department->getSubDepartmentMap(), id))
      return inner;
  }
  return DepartmentPtr();
}

AddressBookReading readAddressBook(const QString& text,
                                   const QJsonArray& heldDepartsSource,
                                   const QString& headDir) {
  // Starts as kUnreadable, which the two early returns below rely on.
  AddressBookReading reading;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    qDebug() << "HttpGetAddressBook::parse error!";
    return reading;
  }
  if (!doc.isObject())
    return reading;
  const QJsonObject root = doc.object();
  const QJsonValue code = root.value(QLatin1String("statusCode"));
  const QJsonValue message = root.value(QLatin1String("statusMsg"));
  // The type is checked too, so a numeric statusCode of 0 does not count as right.
  const bool codeRight = code.isString() && code.toString() == QLatin1String("000000");
  const bool messageRight =
      message.isString() && message.toString() == QLatin1String("success");
  if (!codeRight && !messageRight) {
    reading.outcome = AddressBookReading::kRefused;
    return reading;
  }
  if (!codeRight || !messageRight) {
    reading.outcome = AddressBookReading::kPartly;
    return reading;
  }
  reading.outcome = AddressBookReading::kRead;
  const QJsonValue departs = root.value(QLatin1String("departsInfo"));
  const QJsonValue users = root.value(QLatin1String("usersInfo"));
  // An absent key differs from an empty array: the empty array counts as read and yields no
  // departments, while the absent key falls back to the held source.
  if (!departs.isUndefined()) {
    reading.departmentsRead = true;
    reading.state.departsSource = departs.toArray();
  } else {
    reading.state.departsSource = heldDepartsSource;
  }
  // A reply of persons alone files them into fresh copies of the held
  // departments: the held ones may be read on another thread.
  if (reading.departmentsRead || !users.isUndefined())
    readDepartments(reading.state.departsSource, reading.state);
  // Must follow readDepartments, which replaces the top departments that persons are filed into.
  if (!users.isUndefined()) {
    reading.personsRead = true;
    readPersons(users.toArray(), headDir, reading);
  }
  return reading;
}

// Qt needs these types registered by name before a queued connection can carry them as signal
// arguments.
void registerAddressBookMetaTypes() {
  qRegisterMetaType<DepartmentList>("QList<QSharedPointer<AddressBookDepartment>>");
  qRegisterMetaType<PersonList>("QList<QSharedPointer<AddressBookPerson>>");
}
