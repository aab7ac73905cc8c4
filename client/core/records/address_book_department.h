#pragma once

// One department of the organisation address book, with its direct
// sub-departments and persons (each kept twice: typed, and as base records
// for the views that treat both kinds alike).

#include <cstdint>

#include <QJsonObject>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include "core/records/address_book_base.h"

class AddressBookPerson;

class AddressBookDepartment : public AddressBookBase {
 public:
  AddressBookDepartment() = default;

  int getId() const override { return id_; }
  int getExtraInt() const override { return 0; }
  QString getName() const override { return name_; }
  void setName(const QString& name) override { name_ = name; }
  int isPerson() const override { return 0; }
  int getPersonCount() const override { return persons_.size(); }
  int getSubDepartmentCount() const override {
    return subDepartmentsAsBase_.size();
  }
  QString getPhotoUrl() const override { return QString(); }
  QString getHeadFilePath() const override { return QString(); }
  QString getMobile() const override { return QString(); }
  QString getExtraText() const override { return QString(); }
  int getCheckState() const override { return -1; }
  void setCheckState(int) override {}
  int getExtraState() const override { return 0; }
  void setExtraState(int) override {}
  QString getAccount() const override { return QString(); }
  QString getUserLevel() const override { return QStringLiteral("0"); }
  QString getPosition() const override { return QString(); }
  QString getDepartmentName() const override { return QString(); }
  int getOrder() const override { return order_; }
  void setOrder(int order) override { order_ = order; }
  AddressBookBaseMap getPersons() const override { return personsAsBase_; }
  AddressBookBaseMap getSubDepartments() const override {
    return subDepartmentsAsBase_;
  }

  void setId(int32_t id) { id_ = id; }
  QString getShortName() const { return shortName_; }
  void setShortName(const QString& v) { shortName_ = v; }
  int32_t getParentId() const { return parentId_; }
  void setParentId(int32_t v) { parentId_ = v; }
  QString getOrderField() const { return orderField_; }
  void setOrderField(const QString& v) { orderField_ = v; }
  QString getMemberCount() const { return memberCount_; }
  void setMemberCount(const QString& v) { memberCount_ = v; }
  int32_t getType() const { return type_; }
  void setType(int32_t v) { type_ = v; }
  QString getDepNo() const { return depNo_; }
  void setDepNo(const QString& v) { depNo_ = v; }
  QString getSourceText() const { return sourceText_; }
  void setSourceText(const QString& v) { sourceText_ = v; }

  // Puts |person| (or |department|) under |id|, replacing an entry there.
  void addPerson(int id, const QSharedPointer<AddressBookPerson>& person);
  void addSubDepartment(
      int id,
      const QSharedPointer<AddressBookDepartment>& department);
  QMap<int, QSharedPointer<AddressBookDepartment>> getSubDepartmentMap() const {
    return subDepartments_;
  }

  // One element of the reply's "departsInfo": ids as digit strings,
  // "memberCount" a number. A record left with id 0 becomes the department
  // of persons without one. Every reader sets each of its fields, a missing
  // key or a value of another kind giving 0 or an empty text, except that
  // an empty object changes nothing. Always true.
  bool readFromJson(const QJsonObject& json);
  // The compact form: ids and counts as numbers, no fallback for id 0.
  bool readFromCompactJson(const QJsonObject& json);

 private:
  int32_t id_ = 0;
  QString name_;
  QString shortName_;
  int32_t parentId_ = 0;
  int32_t order_ = 0;
  QString orderField_;
  QString memberCount_;
  int32_t type_ = 0;
  QString depNo_;
  QString sourceText_;
  QMap<int, QSharedPointer<AddressBookDepartment>> subDepartments_;
  AddressBookBaseMap subDepartmentsAsBase_;
  QMap<int, QSharedPointer<AddressBookPerson>> persons_;
  AddressBookBaseMap personsAsBase_;
};
