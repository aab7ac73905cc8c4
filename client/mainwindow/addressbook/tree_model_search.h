#pragma once

// The flat list of persons a search of the address book found.

#include "mainwindow/addressbook/address_tree_model.h"

class TreeModelSearch : public AddressTreeModel {
  Q_OBJECT
 public:
  TreeModelSearch(const QStringList& headers, QObject* parent = nullptr)
      : AddressTreeModel(headers, parent) {}
};
