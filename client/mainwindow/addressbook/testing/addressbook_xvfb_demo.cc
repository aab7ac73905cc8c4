// Shows the pickers' tree and search views on the display for the Xvfb
// check and reports each check change on its output.

#include <QApplication>

#include <cstdio>

#include "mainwindow/addressbook/testing/address_tree_views.h"
#include "shell/font_alias.h"

int main(int argc, char** argv) {
  // The client's fonts, as the program has them.
  installFontAlias();
  QApplication app(argc, argv);
  AddressTreeViews views;
  for (AddressTreeModel* model :
       {static_cast<AddressTreeModel*>(&views.tree),
        static_cast<AddressTreeModel*>(&views.search)}) {
    QObject::connect(model, &AddressTreeModel::signal_ItemChecked,
                     [&views](const QModelIndex& index, int state) {
                       // Both pickers show the shared records: repaint
                       // both, as the join page does.
                       Q_EMIT views.tree.layoutChanged();
                       Q_EMIT views.search.layoutChanged();
                       auto* item =
                           static_cast<TreeItem*>(index.internalPointer());
                       std::printf("checked %s %d\n",
                                   qPrintable(item->itemData()->getAccount()),
                                   state);
                       std::fflush(stdout);
                     });
  }
  views.treeView.move(0, 0);
  views.searchView.move(400, 0);
  views.treeView.show();
  views.searchView.show();
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
