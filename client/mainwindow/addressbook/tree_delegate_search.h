#pragma once

// Paints the rows of the address book's search results.

#include "mainwindow/addressbook/address_tree_delegate.h"

class TreeDelegateSearch : public AddressTreeDelegate {
  Q_OBJECT
 public:
  explicit TreeDelegateSearch(QObject* parent = nullptr)
      : AddressTreeDelegate(parent) {}
};
