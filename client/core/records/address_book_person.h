#pragma once

// One person of the organisation address book. A person is known
// everywhere by its account; its check state (0 not picked, 1 picked,
// 2 picked and fixed) lives here, so that every view of the same shared
// record agrees. The record has many plain fields the service delivers;
// each has a getter and a setter of its name.

#include <cstdint>

#include <QJsonObject>
#include <QString>

#include "core/records/address_book_base.h"

class AddressBookPerson : public AddressBookBase {
 public:
  AddressBookPerson() = default;

  int getId() const override { return id_; }
  int getExtraInt() const override { return 0; }
  QString getName() const override { return name_; }
  void setName(const QString& name) override { name_ = name; }
  int isPerson() const override { return 1; }
  int getPersonCount() const override { return 0; }
  int getSubDepartmentCount() const override { return 0; }
  QString getPhotoUrl() const override { return photoUrl_; }
  QString getHeadFilePath() const override { return headFilePath_; }
  QString getMobile() const override { return mobile_; }
  QString getExtraText() const override { return QString(); }
  int getCheckState() const override { return checkState_; }
  void setCheckState(int state) override { checkState_ = state; }
  int getExtraState() const override { return 0; }
  void setExtraState(int) override {}
  QString getAccount() const override { return account_; }
  QString getUserLevel() const override { return userLevel_; }
  QString getPosition() const override { return position_; }
  QString getDepartmentName() const override { return departmentName_; }
  int getOrder() const override { return order_; }
  void setOrder(int order) override { order_ = order; }
  QString getUserStatus() const override { return userStatus_; }
  AddressBookBaseMap getPersons() const override { return {}; }
  AddressBookBaseMap getSubDepartments() const override { return {}; }

#define NYX_PERSON_FIELD(Type, Name, member) \
  Type get##Name() const {                   \
    return member;                           \
  }                                          \
  void set##Name(const Type& v) {            \
    member = v;                              \
  }
  void setId(int32_t v) {
    id_ = v;
  }
  NYX_PERSON_FIELD(int32_t, Sex, sex_)
  NYX_PERSON_FIELD(QString, FullName, fullName_)
  NYX_PERSON_FIELD(QString, Pinyin, pinyin_)
  NYX_PERSON_FIELD(QString, DepartIdText, departIdText_)
  NYX_PERSON_FIELD(QString, ParentDepartIdText, parentDepartIdText_)
  NYX_PERSON_FIELD(QString, Tel, tel_)
  NYX_PERSON_FIELD(QString, Mail, mail_)
  NYX_PERSON_FIELD(QString, Qq, qq_)
  NYX_PERSON_FIELD(QString, Signature, signature_)
  NYX_PERSON_FIELD(QString, PhotoMd5, photoMd5_)
  NYX_PERSON_FIELD(QString, Voip, voip_)
  NYX_PERSON_FIELD(int32_t, Isl, isl_)
  NYX_PERSON_FIELD(int32_t, OrderField, orderField_)
  NYX_PERSON_FIELD(int32_t, OnlineType, onlineType_)
  NYX_PERSON_FIELD(int32_t, OnlineSubtype, onlineSubtype_)
  NYX_PERSON_FIELD(int32_t, OnlineNetwork, onlineNetwork_)
  NYX_PERSON_FIELD(int32_t, Type, type_)
  NYX_PERSON_FIELD(int32_t, IsLocal, isLocal_)
  NYX_PERSON_FIELD(QString, Remark, remark_)
  NYX_PERSON_FIELD(QString, OaAccount, oaAccount_)
  NYX_PERSON_FIELD(QString, DepartmentShortName, departmentShortName_)
  NYX_PERSON_FIELD(bool, SpareFlag1, spareFlag1_)
  NYX_PERSON_FIELD(bool, SpareFlag2, spareFlag2_)
  NYX_PERSON_FIELD(QString, SourceText, sourceText_)
  NYX_PERSON_FIELD(bool, SpareFlag3, spareFlag3_)
  NYX_PERSON_FIELD(int32_t, CallStatus, callStatus_)
#undef NYX_PERSON_FIELD
  void setPhotoUrl(const QString& v) {
    photoUrl_ = v;
  }
  void setMobile(const QString& v) {
    mobile_ = v;
  }
  void setAccount(const QString& v) {
    account_ = v;
  }
  void setUserLevel(const QString& v) {
    userLevel_ = v;
  }
  void setPosition(const QString& v) {
    position_ = v;
  }
  void setDepartmentName(const QString& v) {
    departmentName_ = v;
  }
  void setUserStatus(const QString& v) {
    userStatus_ = v;
  }
  void setCallStatusText(const QString& v) {
    callStatusText_ = v;
  }
  // An empty path keeps the photo already downloaded.
  void setHeadFilePath(const QString& path) {
    if (!path.isEmpty())
      headFilePath_ = path;
  }
  // The compact form's "level"; read only, for the views that show it.
  QString getLevel() const {
    return level_;
  }

  // Refreshes the text of callStatus (0 to 5) and returns it; another
  // value keeps the text it had.
  QString getCallStatusText();

  // One element of the reply's "usersInfo" ("departId" a number; 0 files
  // the person under the department of persons without one).
  bool readFromJson(const QJsonObject& json);
  bool readFromCompactJson(const QJsonObject& json);
  // A seat record: the phone number is the seat number.
  bool readFromSeatJson(const QJsonObject& json);

 private:
  int32_t id_ = 0;
  QString name_;
  int32_t sex_ = 0;
  QString fullName_;
  QString pinyin_;
  QString position_;
  QString departIdText_;
  QString parentDepartIdText_;
  QString mobile_;
  QString tel_;
  QString mail_;
  QString qq_;
  QString photoUrl_;
  QString signature_;
  QString photoMd5_;
  QString voip_;
  int32_t isl_ = 0;
  int32_t order_ = 0;
  int32_t orderField_ = 0;
  int32_t onlineType_ = 0;
  int32_t onlineSubtype_ = 0;
  int32_t onlineNetwork_ = 0;
  int32_t type_ = 0;
  int32_t isLocal_ = 0;
  QString remark_;
  QString account_;
  QString oaAccount_;
  QString level_;
  QString userLevel_;
  int32_t checkState_ = 0;
  QString departmentName_;
  QString departmentShortName_;
  QString headFilePath_;
  bool spareFlag1_ = false;
  bool spareFlag2_ = false;
  QString sourceText_;
  QString userStatus_;
  bool spareFlag3_ = true;
  int32_t callStatus_ = 0;
  QString callStatusText_;
};
