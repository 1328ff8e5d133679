/*
 * Builds the shared dock form: a history tool bar over a browser form, with local files limited to
 * the program's Help, Welcome and About folders. The constructor wires Home and, for docks with a
 * page, also the start page address and the message handler. GoHomeActionExecute and
 * DocksWebMessageReceived both rely on FPage. A message must first come from one of those folders.
 * A click notice then moves the focus to the dock panel. A page-info request is answered with
 * freshly read values, posted back to the sending document.
 */
#include "designer/help/ProgramDocsDockForm.h"

#include <QAction>
#include <QDockWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/files/LocalFolders.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Designer {

TProgramDocsDockForm::TProgramDocsDockForm(std::optional<TDockPageInfo::TPage> Page,
                                           QWidget* Parent)
    : QWidget(Parent),
      FToolBar(new THistoryToolBar(this, Page ? "Home" : nullptr)),
      GoBackAction(FToolBar->GoBackAction()),
      GoHomeAction(FToolBar->GoHomeAction()),
      GoForwardAction(FToolBar->GoForwardAction()),
      FPage(Page) {
  // A form with no parent is shown without a window frame.
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);

  FToolBar->setObjectName(QStringLiteral("ToolBar"));
  // Connected only when a Home action exists, so the web browser dock has no Home handler.
  if (GoHomeAction)
    connect(GoHomeAction, &QAction::triggered, this, &TProgramDocsDockForm::GoHomeActionExecute);

  FBrowserForm = new Browser::TBrowserForm();
  FBrowserForm->setObjectName(QStringLiteral("BrowserForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FToolBar);
  layout->addWidget(FBrowserForm, 1);
  FBrowserForm->show();

  FBrowserForm->SetWithExternal(FPage.has_value());
  FBrowserForm->SetShowProgressBar(true);
  // Every dock, the web browser dock included, may show local files only from the three
  // documentation folders.
  FBrowserForm->SetLocalFileFolders(DocumentFolders());
  FToolBar->SetBrowserForm(FBrowserForm);
  // Only docks with a page get a start page and this handler; the web browser dock keeps the
  // browser form's own handling of messages.
  if (FPage) {
    FBrowserForm->SetStartPageURL(FileAddress(StartPagePath()));
    FBrowserForm->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
      DocksWebMessageReceived(Message);
    };
  }
}

TProgramDocsDockForm::~TProgramDocsDockForm() = default;

QStringList TProgramDocsDockForm::DocumentFolders() {
  const QString program = Shared::TProgramPaths::GetProgramDirPath();
  return {program + QStringLiteral("Help/"), program + QStringLiteral("Welcome/"),
          program + QStringLiteral("About/")};
}

bool TProgramDocsDockForm::IsOwnDocument(const QString& Source) {
  return Platform::TLocalFolders::ContainsAddress(DocumentFolders(), QUrl(Source));
}

QString TProgramDocsDockForm::FileAddress(const QString& Path, const QString& Fragment) {
  QUrl address = QUrl::fromLocalFile(Path);
  if (!Fragment.isEmpty()) address.setFragment(Fragment);
  return address.toString(QUrl::FullyEncoded);
}

QString TProgramDocsDockForm::StartPagePath() const {
  // Empty means no start page, and GoHomeActionExecute then does nothing.
  if (!FPage) return {};
  switch (*FPage) {
    case TDockPageInfo::TPage::Help:
      // The language is read at each call, so Home follows the interface language current at that
      // moment.
      return Shared::TProgramPaths::GetProgramHelpFilePath(TDockPageInfo::InterfaceLanguage(),
                                                           QStringLiteral("index.html"));
    case TDockPageInfo::TPage::Welcome:
      return Shared::TProgramPaths::GetWelcomeIndexHtml();
    case TDockPageInfo::TPage::About:
      return Shared::TProgramPaths::GetAboutIndexHtml();
  }
  // Reached only for a value outside the three pages.
  return {};
}

QWidget* TProgramDocsDockForm::DockPanel() const {
  // Walks up from the direct parent to the nearest QDockWidget; without one it returns the direct
  // parent, which may be null.
  for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
    if (qobject_cast<QDockWidget*>(parent)) return parent;
  return parentWidget();
}

void TProgramDocsDockForm::ShowDockPanel() {
  QWidget* panel = DockPanel();
  // A form with no parent has no panel to show.
  if (!panel) return;
  if (!panel->isVisible()) panel->show();
  panel->raise();
}

// --- Tool bar ---

void TProgramDocsDockForm::GoHomeActionExecute() {
  const QString start = StartPagePath();
  if (start.isEmpty()) return;
  // Navigate opens it in the browser, or makes it the start page and creates the browser.
  FBrowserForm->Navigate(FileAddress(start));
}

// --- The pages' messages ---

void TProgramDocsDockForm::DocksWebMessageReceived(const Platform::TWebMessage& Message) {
  // Only the program's own pages: a remote page the browser was led to, or a local file from
  // elsewhere, is neither answered nor lets its clicks move the focus.
  if (!FPage || !IsOwnDocument(Message.Source)) return;
  // A click notice only moves the focus and gets no reply.
  if (Browser::TBrowserForm::IsClickedNotice(Message)) {
    FBrowserForm->FocusOnClickNotice(DockPanel());
    return;
  }
  const std::optional<QString> uuid = TDockPageInfo::PageInfoRequestUuid(Message.WebMessageAsJson);
  // Any message that is not a 10001 request with a uuid is dropped unanswered.
  if (!uuid) return;
  // The values are read anew for each request, and the reply goes only to the document that sent
  // it.
  FBrowserForm->PostWebMessageAsJson(TDockPageInfo::Reply(*FPage, *uuid, TDockPageInfo::Current()),
                                     Message.Document);
}

}  // namespace Lumetra::Designer
