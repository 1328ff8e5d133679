// What the designer's four browser docks have in common (the help, welcome, about and web
// browser docks): a borderless form with a tool bar of images (Go back, Home, Go forward) over
// a browser form that fills the rest. Back and Forward are enabled exactly while the browser's
// history allows a step. The browser is created when its browser form is initialised: by the
// dock's own commands (Home, a help topic) or by the main window.
//
// The browser shows local files only from the program's documentation folders (Help, Welcome
// and About), so a local page never reads any other file. The docs with pages of their own
// answer their pages' one request (see DockPageInfo.h) and take the focus at a click on the
// page, both only for those pages; any other document in the browser gets nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "browser/BrowserForm.h"
#include "designer/help/DockPageInfo.h"
#include "designer/widgets/HistoryToolBar.h"

class QAction;

namespace Lumetra::Designer {

class TProgramDocsDockForm : public QWidget {
  Q_OBJECT

  // Ahead of the actions, which are its own.
  THistoryToolBar* const FToolBar;

 public:
  ~TProgramDocsDockForm() override;

  Browser::TBrowserForm* BrowserForm() const { return FBrowserForm; }
  THistoryToolBar* ToolBar() const { return FToolBar; }
  QAction* const GoBackAction;
  // Null in the web browser dock, which has no Home.
  QAction* const GoHomeAction;
  QAction* const GoForwardAction;

  // The panel that holds the form: the nearest dock widget among its parents, else its parent.
  QWidget* DockPanel() const;

  // The folders of the program's documentation pages: the program folder's Help, Welcome and
  // About, each ending with "/".
  static QStringList DocumentFolders();
  // True when `Source`, the address of a document, is a local file inside DocumentFolders().
  static bool IsOwnDocument(const QString& Source);
  // The address of the local file `Path`, with `Fragment` (without its "#") when not empty.
  static QString FileAddress(const QString& Path, const QString& Fragment = QString());

 public slots:
  // Opens the dock's start page: in the browser when it exists, else as the start page of the
  // browser, which is then created.
  void GoHomeActionExecute();

 protected:
  // `Page`: the pages whose requests the dock answers, and whose start page it shows; none:
  // the web browser dock (the browser form's own handling of messages, no start page, no
  // Home).
  TProgramDocsDockForm(std::optional<TDockPageInfo::TPage> Page, QWidget* Parent);

  // The path of the dock's start page in the current interface language; empty for none.
  QString StartPagePath() const;
  // Shows the dock's panel (when hidden) and brings it forward.
  void ShowDockPanel();
  // The handler of the pages' messages in the docs with pages of their own.
  void DocksWebMessageReceived(const Platform::TWebMessage& Message);

 private:
  std::optional<TDockPageInfo::TPage> FPage;
  Browser::TBrowserForm* FBrowserForm = nullptr;
};

}  // namespace Lumetra::Designer
