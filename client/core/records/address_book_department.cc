/*
 * Fills a department from either of two JSON forms and hangs child records under it. The readers
 * touch only the department's own fields; children are added separately. Each child goes into two
 * maps that share one object.
 */
#include "core/records/address_book_department.h"

#include "core/records/address_book_person.h"
#include "core/records/json_fields.h"

using namespace address_book_json;

void AddressBookDepartment::addPerson(
    int id,
    const QSharedPointer<AddressBookPerson>& person) {
  // Both maps must change together: getPersonCount counts the typed one, while getPersons hands
  // out the base one.
  persons_.insert(id, person);
  personsAsBase_.insert(id, person);
}

void AddressBookDepartment::addSubDepartment(
    int id,
    const QSharedPointer<AddressBookDepartment>& department) {
  subDepartments_.insert(id, department);
  subDepartmentsAsBase_.insert(id, department);
}

bool AddressBookDepartment::readFromJson(const QJsonObject& json) {
  if (json.isEmpty())
    return true;
  id_ = digitsToInt(json.value("departId"));
  name_ = toText(json.value("departName"));
  shortName_ = name_;
  parentId_ = digitsToInt(json.value("parentDepartId"));
  memberCount_ = QString::number(toInt(json.value("memberCount")));
  // digitsToInt gives 0 for a missing or non-digit departId as well as for "0", so all of these
  // become department 100000 with parent 0 and count "0", whatever name and parent were read
  // above.
  if (id_ == 0) {
    id_ = kNoDepartmentId;
    name_ = QString::fromUtf8("无部门人员");
    shortName_ = name_;
    parentId_ = 0;
    memberCount_ = QStringLiteral("0");
  }
  return true;
}

bool AddressBookDepartment::readFromCompactJson(const QJsonObject& json) {
  if (json.isEmpty())
    return true;
  static const IntKey<AddressBookDepartment> ints[] = {
      {"did", &AddressBookDepartment::id_},
      {"dpid", &AddressBookDepartment::parentId_},
      {"order", &AddressBookDepartment::order_},
      {"type", &AddressBookDepartment::type_},
  };
  static const TextKey<AddressBookDepartment> texts[] = {
      {"dnm", &AddressBookDepartment::name_},
      {"dshortName", &AddressBookDepartment::shortName_},
      {"orderField", &AddressBookDepartment::orderField_},
      {"deptNum", &AddressBookDepartment::memberCount_},
      {"depNo", &AddressBookDepartment::depNo_},
  };
  readInts(json, this, ints);
  readTexts(json, this, texts);
  return true;
}
