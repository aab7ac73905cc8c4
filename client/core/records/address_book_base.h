#pragma once

// The common face of the organisation address book's departments and
// persons, so that trees, delegates and pickers treat both alike. A record
// is created and filled on the HTTP thread, then handed on as a shared
// pointer and read (and a person's check state written) on the GUI thread
// only; records carry no locks.

#include <cstdint>

#include <QMap>
#include <QSharedPointer>
#include <QString>

class AddressBookBase;
using AddressBookBaseMap = QMap<int, QSharedPointer<AddressBookBase>>;

class AddressBookBase {
 public:
  // The department of persons the service gives no department; persons
  // name it by its id as departments do.
  static constexpr int32_t kNoDepartmentId = 100000;

  virtual ~AddressBookBase() = default;

  virtual int getId() const = 0;
  virtual int getExtraInt() const = 0;
  virtual QString getName() const = 0;
  virtual void setName(const QString& name) = 0;
  virtual int isPerson() const = 0;
  virtual int getPersonCount() const = 0;
  virtual int getSubDepartmentCount() const = 0;
  virtual QString getPhotoUrl() const = 0;
  virtual QString getHeadFilePath() const = 0;
  virtual QString getMobile() const = 0;
  virtual QString getExtraText() const = 0;
  virtual int getCheckState() const = 0;
  virtual void setCheckState(int state) = 0;
  virtual int getExtraState() const = 0;
  virtual void setExtraState(int state) = 0;
  virtual QString getAccount() const = 0;
  virtual QString getUserLevel() const = 0;
  virtual QString getPosition() const = 0;
  virtual QString getDepartmentName() const = 0;
  virtual int getOrder() const = 0;
  virtual void setOrder(int order) = 0;
  virtual QString getUserStatus() const { return QStringLiteral("1"); }
  virtual AddressBookBaseMap getPersons() const = 0;
  virtual AddressBookBaseMap getSubDepartments() const = 0;
};
