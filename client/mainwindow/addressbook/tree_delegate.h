#pragma once

// Paints the rows of the address-book tree.

#include "mainwindow/addressbook/address_tree_delegate.h"

class TreeDelegate : public AddressTreeDelegate {
  Q_OBJECT
 public:
  explicit TreeDelegate(QObject* parent = nullptr)
      : AddressTreeDelegate(parent) {}
};
