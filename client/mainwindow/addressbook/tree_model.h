#pragma once

// The address-book tree of departments and persons.

#include "mainwindow/addressbook/address_tree_model.h"

class TreeModel : public AddressTreeModel {
  Q_OBJECT
 public:
  TreeModel(const QStringList& headers, QObject* parent = nullptr)
      : AddressTreeModel(headers, parent) {}
};
