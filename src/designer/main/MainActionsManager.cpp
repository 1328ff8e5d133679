/*
 * Builds the main window's actions, menu bar, tool bar and tab pop-up, and runs each action's work
 * against the apps module, the program options and the window's dock panels. Each action is made
 * once in the constructor and then shown in several places. The menu bar gets mirror items that
 * follow the action's enabled state, while the tool bar and pop-up hold the action itself. After
 * each handler wired in ConnectActions, UpdateActions re-reads the current app, the number of
 * apps, the compile state and whether the program options show, and enables the actions to match.
 * The recent-file menus are rebuilt from the program configuration after opening or saving, and an
 * update check runs one at a time under a busy cursor until it reports back.
 */
#include "designer/main/MainActionsManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <utility>

#include "BuildSettings.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "designer/batch/AppBatFileForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingUtils.h"
#include "designer/forms/NewAppIndexFileForm.h"
#include "designer/help/ProgramAboutDockForm.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/help/ProgramWebBrowserDockForm.h"
#include "designer/help/ProgramWelcomeDockForm.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsModule.h"
#include "designer/release/NewVersionInfoForm.h"
#include "designer/release/ProgramServerUtils.h"
#include "designer/release/ReleaseCheck.h"
#include "designer/release/ReleaseServer.h"
#include "designer/widgets/ActionIcon.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/StrUtils.h"
#include "shared/SysUtils.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

namespace {

// One translator serves every caption, hint and message in this file.
constexpr Shared::TTranslator Translator;

// The headline of the update check's error box (the box is not translated).
constexpr const char* UpdateCheckFailure =
    "Sorry, an error occurs and the program cannot search for new releases.";

// Titles the box by its kind through the message dialog's translator and gives it a single OK
// button.
void ShowBox(const QString& Text, Platform::TMessageKind Kind) {
  Platform::MessageDialogs().ShowMessage(Text, Shared::TMessageDialog(Translator).Title(Kind), Kind,
                                         Platform::TMessageButton::Ok);
}

// A current app exists and has a project file.
bool CurrentAppSaved() {
  // The checks short-circuit, so a null module or no current app yields false before anything is
  // dereferenced.
  return AppsModule && AppsModule->CurrentApp() && !AppsModule->CurrentApp()->FilePath().isEmpty();
}

// The help language comes from the GUI settings; with no program configuration an empty language
// is passed on to the path lookup.
QString HelpStartPagePath() {
  return Shared::TProgramPaths::GetProgramHelpFilePath(
      Shared::ProgramConfig ? Shared::ProgramConfig->GUI->Language : QString(),
      QStringLiteral("index.html"));
}

// The show-a-page rule: the dock's browser goes to the page when it exists, else the page
// becomes its start page and the browser is made.
void ShowPage(TProgramDocsDockForm* Dock, const QString& Address) {
  // A null dock, as when its form does not exist, leaves the call without effect.
  if (Dock) Dock->BrowserForm()->Navigate(Address);
}

}  // namespace

// The QObject base takes the form as parent before any member is built, so NewAction can already
// reach the form through parent(); the menus and bars made here are owned by the form too.
TMainActionsManager::TMainActionsManager(TMainForm& Form)
    : QObject(&Form),
      NewAppAction(NewAction("NewAppAction", "New", "Create a new app", Qt::CTRL | Qt::Key_N, 0,
                             "document-new", QStyle::SP_FileIcon)),
      ProgramHelpAction(NewAction("ProgramHelpAction", "Product help", "Show the product help", 0,
                                  27, "help-contents", QStyle::SP_DialogHelpButton)),
      HelpInBrowserAction(NewAction("HelpInBrowserAction", "Product help (browser)", nullptr, 0, 27,
                                    "help-contents", QStyle::SP_DialogHelpButton)),
      OpenAction(NewAction("OpenAction", "Open...", "Open a previosly saved app",
                           Qt::CTRL | Qt::Key_O, 1, "document-open", QStyle::SP_DialogOpenButton)),
      AppSamplesAction(NewAction("AppSamplesAction", "Samples...", "Explore de app samples folder",
                                 0, 49, "folder", QStyle::SP_DirIcon)),
      RecentFilesAction(NewAction("RecentFilesAction", "Recents", "Reopen recents apps", 0, 51,
                                  "document-open-recent", QStyle::SP_FileDialogDetailedView)),
      SaveAction(NewAction("SaveAction", "Save",
                           "Save the current app, file, app options or program options",
                           Qt::CTRL | Qt::Key_S, 2, "document-save", QStyle::SP_DialogSaveButton)),
      SaveAsAction(NewAction("SaveAsAction", "Save as...",
                             "Save the current app with other name and/or location", 0, 3,
                             "document-save-as", QStyle::SP_DialogSaveButton)),
      SaveAllAction(NewAction("SaveAllAction", "Save all", "Save all the opened apps", 0, 4,
                              "document-save-all", QStyle::SP_DriveFDIcon)),
      CloseAction(NewAction("CloseAction", "Close", "Close the current app", 0, 5, "document-close",
                            QStyle::SP_DialogCloseButton)),
      CloseOthersAction(NewAction("CloseOthersAction", "Close others",
                                  "Close all opened apps except the current one", 0, 6,
                                  "window-close", QStyle::SP_TitleBarCloseButton)),
      CloseAllAction(NewAction("CloseAllAction", "Close all", "Close all the opened apps", 0, 7,
                               "window-close", QStyle::SP_TitleBarCloseButton)),
      ExitAction(NewAction("ExitAction", "Exit", nullptr, 0, 8, "application-exit",
                           QStyle::SP_DialogCloseButton)),
      CheckForUpdatesAction(NewAction("CheckForUpdatesAction", "Check for updates", nullptr, 0, 56,
                                      "view-refresh", QStyle::SP_BrowserReload)),
      WelcomeDockViewAction(NewAction("WelcomeDockViewAction", "Welcome page",
                                      "Show the program welcome page", 0, 33, "go-home",
                                      QStyle::SP_DirHomeIcon)),
      MessagesDockViewAction(NewAction("MessagesDockViewAction", "Program messages",
                                       "Show the program messages panel", 0, 24, "text-x-generic",
                                       QStyle::SP_FileDialogContentsView)),
      SupportForumAction(NewAction("SupportForumAction", "Support forum",
                                   "Visit the Ostrand support forum", 0, 42, "help-faq",
                                   QStyle::SP_MessageBoxQuestion)),
      OstrandWebsiteAction(NewAction("OstrandWebsiteAction", "Ostrand website",
                                     "Visit the Ostrand website", 0, 41, "internet-web-browser",
                                     QStyle::SP_DriveNetIcon)),
      ProgramLicenseAction(NewAction("ProgramLicenseAction", "Product license",
                                     "Read the Ostrand Lumetra user license", 0, 50,
                                     "text-x-generic", QStyle::SP_FileIcon)),
      ProgramHistoryAction(NewAction("ProgramHistoryAction", "Product history",
                                     "Read the Ostrand Lumetra history", 0, 51,
                                     "document-open-recent", QStyle::SP_FileDialogDetailedView)),
      ProgramAboutAction(NewAction("ProgramAboutAction", "About this product",
                                   "Show information about Ostrand Lumetra", 0, 45, "help-about",
                                   QStyle::SP_MessageBoxInformation)),
      CompileAppAction(NewAction("CompileAppAction", "Compile", "Compile the current app",
                                 Qt::Key_F9, 9, "run-build", QStyle::SP_MediaPlay)),
      AppOptionsAction(NewAction("AppOptionsAction", "App options", "Show the app options", 0, 16,
                                 "document-properties", QStyle::SP_FileDialogInfoView)),
      CreateAppBatAction(
          NewAction("CreateAppBatAction", "Create app BAT",
                    "Create a BAT file to compile the app using the command line compiler", 0, 43,
                    "utilities-terminal", QStyle::SP_ComputerIcon)),
      ProgramOptionsAction(NewAction("ProgramOptionsAction", "Program options",
                                     "Show the program options", 0, 36, "preferences-system",
                                     QStyle::SP_ComputerIcon)),
      OpenAppFolderAction(NewAction("OpenAppFolderAction", "Open app folder",
                                    "Open the app \"index.html\" folder", 0, 57, "folder-open",
                                    QStyle::SP_DirOpenIcon)),
      AIToolsCodGenAction(NewAction("AIToolsCodGenAction", "Code generation",
                                    "Press here to show the Code generation AI tool", Qt::Key_F2,
                                    64, "magic", QStyle::SP_MediaPlay)),
      AIToolsChatConvAction(NewAction("AIToolsChatConvAction", "Chat conversation",
                                      "Press here to show the Chat conversation AI tool",
                                      Qt::Key_F3, 64, "magic", QStyle::SP_MediaPlay)),
      MainActionsMenuBar(new QMenuBar(&Form)),
      MainActionsToolbar(new QToolBar(&Form)),
      TabsPopupMenu(new QMenu(&Form)),
      RecentFilesMenu(new QMenu(&Form)),
      RecentFilesToolbarMenu(new QMenu(&Form)),
      FForm(Form) {
  setObjectName(QStringLiteral("MainActionsManager"));
  // The shortcuts work wherever the focus is in the window.
  for (QAction* action : Actions()) Form.addAction(action);
  // The bars and pop-up only place the actions made above; ConnectActions then gives each action
  // its handler, and the mirror items in the menus need no wiring of their own.
  BuildMenuBar();
  BuildToolbar();
  BuildTabsPopupMenu();
  ConnectActions();

  // Save stays at hand while the program options show.
  connect(Form.ProgramOptionsDockPanel, &QDockWidget::visibilityChanged, this,
          [this](bool Visible) {
            // Kept apart from the panel's isVisible so that ProgramOptionsShowing can require both
            // before Save is enabled for the options.
            FProgramOptionsShowing = Visible;
            UpdateActions();
          });
  // Enabling is re-checked whenever the focus moves between widgets of the application.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
  // The form is watched for F1, the dock site for tab bars it makes later, and the site's present
  // tab bars for right clicks that open the tabs pop-up.
  Form.installEventFilter(this);
  Form.DockSite->installEventFilter(this);
  // Only direct children are hooked here; the site's ChildPolished events catch tab bars made
  // afterwards.
  for (QTabBar* bar : Form.DockSite->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
    bar->installEventFilter(this);
}

TMainActionsManager::~TMainActionsManager() {
  // A check still running when the manager goes away has pushed a busy cursor; it is popped here
  // so the override stack does not keep it.
  if (FReleaseCheck) QApplication::restoreOverrideCursor();
}

// Makes one action owned by the manager: caption and hint pass through the translator, a hint
// becomes both status tip and tool tip, and a zero Key means no shortcut.
QAction* TMainActionsManager::NewAction(const char* Name, const char* Caption, const char* Hint,
                                        int Key, int ImageIndex, const char* ThemeIcon,
                                        int FallbackIcon) {
  auto* action = new QAction(Translator.T(Caption), this);
  action->setObjectName(QLatin1String(Name));
  if (Hint) {
    action->setStatusTip(Translator.T(Hint));
    action->setToolTip(action->statusTip());
  }
  if (Key) {
    action->setShortcut(QKeySequence(Key));
    // WindowShortcut lets the key fire from any widget of the window once the action is added to
    // the form, as the constructor does.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  // The image index is only stored as a property on the action; nothing in this file reads it
  // back.
  action->setProperty("ImageIndex", ImageIndex);
  // The icon comes from ActionIcon for the form, with a theme name and a style pixmap as fallback,
  // e.g. "document-save" and SP_DialogSaveButton for Save.
  action->setIcon(ActionIcon(*qobject_cast<QWidget*>(parent()), ThemeIcon,
                             static_cast<QStyle::StandardPixmap>(FallbackIcon)));
  return action;
}

// Lists each of the actions the constructor makes, once; the constructor adds them all to the form
// so their shortcuts work. CompileAppAction is here even though ConnectActions wires it apart from
// the others.
QList<QAction*> TMainActionsManager::Actions() const {
  return {NewAppAction,
          ProgramHelpAction,
          HelpInBrowserAction,
          OpenAction,
          AppSamplesAction,
          RecentFilesAction,
          SaveAction,
          SaveAsAction,
          SaveAllAction,
          CloseAction,
          CloseOthersAction,
          CloseAllAction,
          ExitAction,
          CheckForUpdatesAction,
          WelcomeDockViewAction,
          MessagesDockViewAction,
          SupportForumAction,
          OstrandWebsiteAction,
          ProgramLicenseAction,
          ProgramHistoryAction,
          ProgramAboutAction,
          CompileAppAction,
          AppOptionsAction,
          CreateAppBatAction,
          ProgramOptionsAction,
          OpenAppFolderAction,
          AIToolsCodGenAction,
          AIToolsChatConvAction};
}

// --- Menu bar, tool bar, tabs pop-up ---

void TMainActionsManager::AddMenuItem(QMenu* Menu, QAction* Action, const char* Caption) {
  // Menu captions carry their own accelerator marks, separate from the action's caption; a
  // shortcut is only shown after a tab, e.g. "&Save", a tab, then Ctrl+S in the system's own
  // notation.
  QString text = Translator.T(Caption);
  if (!Action->shortcut().isEmpty())
    text += QLatin1Char('\t') + Action->shortcut().toString(QKeySequence::NativeText);
  // A separate item owned by the menu, not the action itself, so the item gets no shortcut of its
  // own and the key stays with the action on the form.
  auto* item = new QAction(Action->icon(), text, Menu);
  item->setObjectName(Action->objectName() + QStringLiteral("Item"));
  item->setStatusTip(Action->statusTip());
  // Copied once now because the changed signal below only fires on later changes.
  item->setEnabled(Action->isEnabled());
  // From here on the item follows both the enabled and the visible state; visibility is not copied
  // at the start.
  connect(Action, &QAction::changed, item, [item, Action] {
    item->setEnabled(Action->isEnabled());
    item->setVisible(Action->isVisible());
  });
  // Clicking the item triggers the action, so the handler and the UpdateActions call wired in
  // ConnectActions run the same way whichever place was clicked.
  connect(item, &QAction::triggered, Action, [Action] { Action->trigger(); });
  Menu->addAction(item);
}

void TMainActionsManager::BuildMenuBar() {
  MainActionsMenuBar->setObjectName(QStringLiteral("MainActionsMenuBar"));
  // Always in the window, never handed to a desktop's global menu.
  MainActionsMenuBar->setNativeMenuBar(false);
  FForm.setMenuBar(MainActionsMenuBar);

  QMenu* file = MainActionsMenuBar->addMenu(Translator.T("&File"));
  AddMenuItem(file, NewAppAction, "&New");
  // The Recents submenu is not made by AddMenuItem, so UpdateActions sets its enabling through
  // menuAction().
  RecentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
  RecentFilesMenu->setTitle(Translator.T("&Recents"));
  RecentFilesMenu->setIcon(RecentFilesAction->icon());
  file->addMenu(RecentFilesMenu);
  file->addSeparator();
  AddMenuItem(file, OpenAction, "&Open...");
  AddMenuItem(file, AppSamplesAction, "Sa&mples...");
  file->addSeparator();
  AddMenuItem(file, SaveAction, "&Save");
  AddMenuItem(file, SaveAsAction, "S&ave as...");
  AddMenuItem(file, SaveAllAction, "Sa&ve all");
  file->addSeparator();
  AddMenuItem(file, CloseAction, "&Close");
  AddMenuItem(file, CloseOthersAction, "C&lose others");
  AddMenuItem(file, CloseAllAction, "Clos&e all");
  file->addSeparator();
  AddMenuItem(file, ExitAction, "E&xit");

  QMenu* view = MainActionsMenuBar->addMenu(Translator.T("&View"));
  AddMenuItem(view, WelcomeDockViewAction, "&Welcome page");
  AddMenuItem(view, MessagesDockViewAction, "&Program messages");

  QMenu* app = MainActionsMenuBar->addMenu(Translator.T("&App"));
  AddMenuItem(app, AppOptionsAction, "&App options");
  app->addSeparator();
  AddMenuItem(app, OpenAppFolderAction, "&Open app folder");

  QMenu* run = MainActionsMenuBar->addMenu(Translator.T("&Run"));
  AddMenuItem(run, CompileAppAction, "&Compile");

  QMenu* tools = MainActionsMenuBar->addMenu(Translator.T("&Tools"));
  AddMenuItem(tools, ProgramOptionsAction, "&Program options");
  tools->addSeparator();
  AddMenuItem(tools, CreateAppBatAction, "C&reate app BAT");
  tools->addSeparator();
  AddMenuItem(tools, AIToolsCodGenAction, "Co&de generation");
  AddMenuItem(tools, AIToolsChatConvAction, "C&hat conversation");

  QMenu* help = MainActionsMenuBar->addMenu(Translator.T("&Help"));
  AddMenuItem(help, ProgramHelpAction, "&Product help");
  AddMenuItem(help, HelpInBrowserAction, "Produ&ct help (browser)");
  help->addSeparator();
  AddMenuItem(help, ProgramHistoryAction, "P&roduct history");
  AddMenuItem(help, ProgramLicenseAction, "Pr&oduct license");
  help->addSeparator();
  AddMenuItem(help, OstrandWebsiteAction, "&Ostrand website");
  help->addSeparator();
  AddMenuItem(help, CheckForUpdatesAction, "C&heck for updates");
  help->addSeparator();
  AddMenuItem(help, ProgramAboutAction, "&About this product");

  // The design's placeholder, until the recent files are listed.
  RecentFilesMenu->addAction(Translator.T("&Dummy recent file item"));
}

void TMainActionsManager::BuildToolbar() {
  MainActionsToolbar->setObjectName(QStringLiteral("MainActionsToolbar"));
  MainActionsToolbar->setMovable(false);
  MainActionsToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  MainActionsToolbar->addAction(NewAppAction);
  MainActionsToolbar->addAction(RecentFilesAction);
  // The button runs its action; its arrow drops the list of recent files down.
  FRecentFilesButton =
      qobject_cast<QToolButton*>(MainActionsToolbar->widgetForAction(RecentFilesAction));
  RecentFilesToolbarMenu->setObjectName(QStringLiteral("RecentFilesToolbarMenu"));
  // widgetForAction gives a button only once the action is on the tool bar; with no tool button
  // back, the action stays a plain button without the drop-down.
  if (FRecentFilesButton) {
    FRecentFilesButton->setMenu(RecentFilesToolbarMenu);
    FRecentFilesButton->setPopupMode(QToolButton::MenuButtonPopup);
  }
  MainActionsToolbar->addSeparator();
  MainActionsToolbar->addActions({OpenAction, AppSamplesAction});
  MainActionsToolbar->addSeparator();
  MainActionsToolbar->addActions({SaveAction, SaveAsAction, SaveAllAction});
  MainActionsToolbar->addSeparator();
  MainActionsToolbar->addActions({AppOptionsAction, OpenAppFolderAction});
  MainActionsToolbar->addSeparator();
  MainActionsToolbar->addAction(CompileAppAction);
  MainActionsToolbar->addSeparator();
  MainActionsToolbar->addAction(ProgramOptionsAction);
  FForm.addToolBar(Qt::TopToolBarArea, MainActionsToolbar);
  // The same kind of placeholder as in the menu bar; ClearRecentItems deletes both because each
  // was made with its menu as parent.
  RecentFilesToolbarMenu->addAction(Translator.T("&Dummy recent file item"));
}

// The pop-up holds the actions themselves, so their enabling shows without mirroring; eventFilter
// opens it on a right click over the dock site or its tab bars.
void TMainActionsManager::BuildTabsPopupMenu() {
  TabsPopupMenu->setObjectName(QStringLiteral("TabsPopupMenu"));
  TabsPopupMenu->addAction(NewAppAction);
  TabsPopupMenu->addSeparator();
  TabsPopupMenu->addAction(OpenAction);
  TabsPopupMenu->addSeparator();
  TabsPopupMenu->addActions({SaveAction, SaveAsAction, SaveAllAction});
  TabsPopupMenu->addSeparator();
  TabsPopupMenu->addActions({CloseAction, CloseOthersAction, CloseAllAction});
}

// Each handler runs and then UpdateActions, so an action's effect, such as a new or closed app, is
// reflected in the enabling at once.
void TMainActionsManager::ConnectActions() {
  const std::pair<QAction*, void (TMainActionsManager::*)()> handlers[] = {
      {NewAppAction, &TMainActionsManager::NewAppActionExecute},
      {ProgramHelpAction, &TMainActionsManager::ProgramHelpActionExecute},
      {HelpInBrowserAction, &TMainActionsManager::HelpInBrowserActionExecute},
      {OpenAction, &TMainActionsManager::OpenActionExecute},
      {AppSamplesAction, &TMainActionsManager::AppSamplesActionExecute},
      {RecentFilesAction, &TMainActionsManager::RecentFilesActionExecute},
      {SaveAction, &TMainActionsManager::SaveActionExecute},
      {SaveAsAction, &TMainActionsManager::SaveAsActionExecute},
      {SaveAllAction, &TMainActionsManager::SaveAllActionExecute},
      {CloseAction, &TMainActionsManager::CloseActionExecute},
      {CloseOthersAction, &TMainActionsManager::CloseOthersActionExecute},
      {CloseAllAction, &TMainActionsManager::CloseAllActionExecute},
      {ExitAction, &TMainActionsManager::ExitActionExecute},
      {CheckForUpdatesAction, &TMainActionsManager::CheckForUpdatesActionExecute},
      {WelcomeDockViewAction, &TMainActionsManager::WelcomeDockViewActionExecute},
      {MessagesDockViewAction, &TMainActionsManager::MessagesDockViewActionExecute},
      {SupportForumAction, &TMainActionsManager::SupportForumActionExecute},
      {OstrandWebsiteAction, &TMainActionsManager::OstrandWebsiteActionExecute},
      {ProgramLicenseAction, &TMainActionsManager::ProgramLicenseActionExecute},
      {ProgramHistoryAction, &TMainActionsManager::ProgramHistoryActionExecute},
      {ProgramAboutAction, &TMainActionsManager::ProgramAboutActionExecute},
      {AppOptionsAction, &TMainActionsManager::AppOptionsActionExecute},
      {CreateAppBatAction, &TMainActionsManager::CreateAppBatActionExecute},
      {ProgramOptionsAction, &TMainActionsManager::ProgramOptionsActionExecute},
      {OpenAppFolderAction, &TMainActionsManager::OpenAppFolderActionExecute},
      {AIToolsCodGenAction, &TMainActionsManager::AIToolsCodGenActionExecute},
      {AIToolsChatConvAction, &TMainActionsManager::AIToolsChatConvActionExecute},
  };
  for (const auto& [action, handler] : handlers) {
    // The init capture copies the member pointer, since a structured binding cannot be captured by
    // a lambda before C++20.
    connect(action, &QAction::triggered, this, [this, handler = handler] {
      (this->*handler)();
      UpdateActions();
    });
  }
  // Compile goes straight to the form and is not followed by UpdateActions here; its enabling
  // depends on the form's IsCompiling.
  connect(CompileAppAction, &QAction::triggered, &FForm, &TMainForm::CompileAppActionExecute);
}

// Hooks the apps module: a change of the current app or of the list re-enables the actions, and a
// change of recent files rebuilds both recent menus. The options form's removal signal is
// connected only if that form exists at this call.
void TMainActionsManager::WatchShownParts(TAppsModule& Apps) {
  connect(&Apps, &TAppsModule::CurrentAppChanged, this, &TMainActionsManager::UpdateActions);
  connect(&Apps, &TAppsModule::AppsListChanged, this, &TMainActionsManager::UpdateActions);
  // Assigning replaces any callback set on the module before.
  Apps.OnRecentFilesChanged = [this] { UpdateRecentFilesToolbarItems(); };
  if (ProgramOptionsDockForm)
    connect(ProgramOptionsDockForm, &TProgramOptionsDockForm::RecentFilesRemoved, this,
            &TMainActionsManager::UpdateRecentFilesToolbarItems);
}

// --- Enabling ---

bool TMainActionsManager::ProgramOptionsShowing() const {
  // Both must hold: the flag set from the panel's visibilityChanged and the panel's current
  // isVisible.
  return FProgramOptionsShowing && FForm.ProgramOptionsDockPanel->isVisible();
}

// Recomputes the enabling of the state-dependent actions; e.g. two open apps, the current one with
// no project file yet, enable Save as, Save all, Close, Close others (count 2) and Close all, but
// leave App options and Create app BAT off until it is saved.
void TMainActionsManager::UpdateActions() {
  const TAppModule* app = AppsModule ? AppsModule->CurrentApp() : nullptr;
  const int count = AppsModule ? AppsModule->AppsCount() : 0;
  const bool saved = CurrentAppSaved();
  // Recents is on when the configured list has any entry, even if none of its files exists any
  // more.
  RecentFilesAction->setEnabled(Shared::ProgramConfig &&
                                !Shared::ProgramConfig->RecentFiles->RecentOpenedFiles.isEmpty());
  RecentFilesMenu->menuAction()->setEnabled(RecentFilesAction->isEnabled());
  // Save also serves the program options, so it stays on with no app while they show.
  SaveAction->setEnabled(app || ProgramOptionsShowing());
  for (QAction* action : {SaveAsAction, SaveAllAction, CloseAction}) action->setEnabled(app);
  CloseOthersAction->setEnabled(app && count > 1);
  CloseAllAction->setEnabled(count > 0);
  // Compile is off while the form reports a compile run.
  CompileAppAction->setEnabled(app && !FForm.IsCompiling());
  AppOptionsAction->setEnabled(saved);
  CreateAppBatAction->setEnabled(saved);
  // Opening the folder needs the app's index file path, not a saved project.
  OpenAppFolderAction->setEnabled(app && !app->IndexHtmlFilePath().isEmpty());
}

// --- Recent files ---

void TMainActionsManager::ClearRecentItems() {
  // Removed from last to first from a copy of the list; the recent items are parented to the
  // manager, so here they only leave the menus and are freed below.
  for (QMenu* menu : {RecentFilesMenu, RecentFilesToolbarMenu}) {
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      menu->removeAction(items[i]);
      // The placeholder and the separators are the menu's own.
      if (items[i]->parent() == menu) delete items[i];
    }
  }
  // An item may be the one whose click led here: it goes once its click is over.
  for (QAction* item : FRecentItems) item->deleteLater();
  FRecentItems.clear();
}

// Rebuilds both recent menus from the configured list, in its order, with the same action objects
// shown in both.
void TMainActionsManager::UpdateRecentFilesToolbarItems() {
  ClearRecentItems();
  const QStringList files =
      Shared::ProgramConfig ? Shared::ProgramConfig->RecentFiles->RecentOpenedFiles : QStringList();
  // Run before the early return so Recents turns off as soon as the list empties.
  UpdateActions();
  if (files.isEmpty()) return;
  for (const QString& path : files) {
    // A missing file gets no item here but stays in the configured list.
    if (!QFileInfo::exists(path)) continue;
    // The caption shows an "&" as it is; the path itself is the item's data.
    auto* item = new QAction(Shared::TStrUtils::CaptionAsWritten(path), this);
    // The data holds the path as written; RecentFileItemExecute opens it from there.
    item->setData(path);
    item->setStatusTip(path);
    item->setToolTip(path);
    // After the file opens, UpdateActions runs as it does for the other actions.
    connect(item, &QAction::triggered, this, [this, item] {
      RecentFileItemExecute(item);
      UpdateActions();
    });
    FRecentItems << item;
    RecentFilesMenu->addAction(item);
    RecentFilesToolbarMenu->addAction(item);
  }
  // A separator closes the list whenever the configured list is not empty, even if every path was
  // skipped.
  RecentFilesMenu->addSeparator();
  RecentFilesToolbarMenu->addSeparator();
}

void TMainActionsManager::RecentFileItemExecute(const QAction* Item) {
  if (Item) OpenRecentFile(Item->data().toString());
}

// The button itself opens the first path of the configured list; its arrow's menu offers each path
// whose file exists.
void TMainActionsManager::RecentFilesActionExecute() {
  if (!Shared::ProgramConfig || Shared::ProgramConfig->RecentFiles->RecentOpenedFiles.isEmpty())
    return;
  OpenRecentFile(Shared::ProgramConfig->RecentFiles->RecentOpenedFiles.first());
}

void TMainActionsManager::OpenRecentFile(const QString& Path) {
  if (!AppsModule) return;
  // Checked again because the file may vanish after the menus were built; a missing one only gets
  // a warning and no app is opened.
  if (!QFileInfo::exists(Path)) {
    ShowBox(Translator.T("Missing \"%s\"", {Path}), Platform::TMessageKind::Warning);
    return;
  }
  // Path is captured by reference, so it must stay alive for as long as RunAppCommand runs the
  // command.
  FForm.RunAppCommand([&Path] { AppsModule->OpenApp(Path); });
}

// --- File ---

void TMainActionsManager::NewAppActionExecute() {
  if (!AppsModule) return;
  const std::optional<QString> indexFile = TNewAppIndexFileForm::Execute();
  // An empty optional means the new-app form gave no index file, and nothing is created.
  if (indexFile) AppsModule->CreateApp(*indexFile);
}

void TMainActionsManager::OpenActionExecute() {
  FForm.RunAppCommand([] { AppsModule->OpenApp(); });
  // The recent menus are rebuilt afterwards so an opened app's file shows in them.
  UpdateRecentFilesToolbarItems();
}

void TMainActionsManager::AppSamplesActionExecute() {
  Shared::TSysUtils::ShellOpen(Shared::TProgramPaths::GetUserSamplesDirPath());
}

// Shows the wait cursor for the length of Work; the scope guard pops it even if Work throws.
void TMainActionsManager::WithWaitCursor(const std::function<void()>& Work) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  Work();
}

// Saves the current app if there is one, otherwise the program options when they show. E.g. with
// an app open and its options panel showing, the app is saved, the form's options are written into
// it, and it is saved a second time to keep them.
void TMainActionsManager::SaveActionExecute() {
  if (AppsModule && AppsModule->CurrentApp()) {
    // With the app's options open, they are stored into the app and the app saved again.
    FForm.RunAppCommand([] {
      TAppModule* app = AppsModule->CurrentApp();
      app->Save();
      TAppOptionsDockForm* options = app->AppOptionsDockForm();
      if (options && app->DockForm()->AppOptionsDockPanel()->IsShowing()) {
        options->SaveOptionsFromMainForm();
        app->Save();
      }
    });
    UpdateRecentFilesToolbarItems();
  } else if (ProgramOptionsShowing() && ProgramOptionsDockForm) {
    // No app command wraps this save, only the wait cursor.
    WithWaitCursor([] { ProgramOptionsDockForm->SaveOptionsFromMainForm(); });
  }
}

void TMainActionsManager::SaveAsActionExecute() {
  FForm.RunAppCommand([] {
    if (AppsModule->CurrentApp()) AppsModule->CurrentApp()->SaveAs();
  });
  UpdateRecentFilesToolbarItems();
}

void TMainActionsManager::SaveAllActionExecute() {
  FForm.RunAppCommand([] { AppsModule->SaveAll(); });
  UpdateRecentFilesToolbarItems();
}

void TMainActionsManager::CloseActionExecute() {
  FForm.RunAppCommand([] {
    // The current app is read inside the command, when it runs, not when the action fires.
    if (AppsModule->CurrentApp()) AppsModule->CurrentApp()->Close();
  });
}

void TMainActionsManager::CloseOthersActionExecute() {
  FForm.RunAppCommand([] {
    const TAppModule* current = AppsModule->CurrentApp();
    if (!current) return;
    const QList<TAppModule*> apps = AppsModule->AppsList();
    // Walks a copy of the list from the end, so closing does not shift the entries still to visit.
    for (qsizetype i = apps.size() - 1; i >= 0; --i) {
      // An app is freed as it closes: only those still open are asked.
      if (apps[i] != current && AppsModule->AppsList().contains(apps[i])) apps[i]->Close();
    }
  });
}

void TMainActionsManager::CloseAllActionExecute() {
  FForm.RunAppCommand([] { AppsModule->CloseAll(); });
}

// Closing the form takes the same path as closing the window by hand.
void TMainActionsManager::ExitActionExecute() { FForm.close(); }

// --- Tools ---

void TMainActionsManager::CheckForUpdatesActionExecute() {
  // Without an update server for this build the user is told so and no check starts.
  if (!TReleaseServer::Current().IsSet()) {
    ShowBox(Translator.T("This build of the program has no update server: it cannot search for "
                         "new releases."),
            Platform::TMessageKind::Information);
    return;
  }
  // Only one check at a time: a click while one runs does nothing.
  if (FReleaseCheck) return;
  // The check is parented to the manager and handed to deleteLater in ReleaseCheckFinished.
  FReleaseCheck = new TReleaseCheck(this);
  connect(FReleaseCheck, &TReleaseCheck::Finished, this,
          &TMainActionsManager::ReleaseCheckFinished);
  // The window answers meanwhile: the cursor says that work goes on, not that it is held.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The result comes back through Finished, handled in ReleaseCheckFinished.
  FReleaseCheck->Start();
}

void TMainActionsManager::ReleaseCheckFinished() {
  // The field is cleared first so a new check may start and the destructor does not pop the cursor
  // a second time; a Finished with no check pending is ignored.
  TReleaseCheck* check = std::exchange(FReleaseCheck, nullptr);
  if (!check) return;
  // deleteLater rather than delete, since the check is the sender of the signal being handled; its
  // Outcome and ErrorText are still read below.
  check->deleteLater();
  QApplication::restoreOverrideCursor();
  // The newer-release dialog is parented to the form; any outcome other than the two named shows
  // the untranslated headline with the check's error text.
  switch (check->Outcome()) {
    case TReleaseCheck::TOutcome::NewerRelease:
      ShowNewReleaseDialog(&FForm);
      return;
    case TReleaseCheck::TOutcome::LatestRelease:
      ShowBox(Translator.T("Congratulations! You are using the latest version of the product."),
              Platform::TMessageKind::Information);
      return;
    default:
      ShowBox(
          TProgramServerUtils::FailureText(QLatin1String(UpdateCheckFailure), check->ErrorText()),
          Platform::TMessageKind::Error);
      return;
  }
}

void TMainActionsManager::CreateAppBatActionExecute() {
  // The BAT form needs a saved project, the same rule that enables the action.
  if (CurrentAppSaved()) TAppBatFileForm::Execute();
}

void TMainActionsManager::ProgramOptionsActionExecute() {
  // The panel is brought forward even when its form is missing; with a form, the first page is
  // picked if none is current and the focus goes to its tree.
  FForm.ProgramOptionsDockPanel->Activate();
  if (!ProgramOptionsDockForm) return;
  if (ProgramOptionsDockForm->PageControl->currentIndex() < 0)
    ProgramOptionsDockForm->PageControl->setCurrentIndex(0);
  ProgramOptionsDockForm->TreeView->setFocus();
  ProgramOptionsDockForm->SetOptionTab();
}

void TMainActionsManager::AIToolsCodGenActionExecute() {
  FForm.ProgramAICodGenDockPanel->Activate();
}

void TMainActionsManager::AIToolsChatConvActionExecute() {
  // The chat browser is loaded before the panel shows.
  if (ProgramAIChatConvDockForm) ProgramAIChatConvDockForm->LoadChatBrowser();
  FForm.ProgramAIChatConvDockPanel->Activate();
}

// --- App ---

void TMainActionsManager::AppOptionsActionExecute() {
  // CurrentAppSaved also proves that AppsModule and a current app exist, so both are used below
  // without another check; an app with no options form does nothing.
  if (!CurrentAppSaved() || !AppsModule->CurrentApp()->AppOptionsDockForm()) return;
  TAppModule* app = AppsModule->CurrentApp();
  TAppOptionsDockForm* options = app->AppOptionsDockForm();
  app->DockForm()->AppOptionsDockPanel()->Activate();
  // An index below zero means no page is current, so the first one is shown.
  if (options->PageControl->currentIndex() < 0) options->PageControl->setCurrentIndex(0);
  options->TreeView->setFocus();
  options->SetOptionTab();
}

void TMainActionsManager::OpenAppFolderActionExecute() {
  const TAppModule* app = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if (!app || app->IndexHtmlFilePath().isEmpty()) return;
  // The index path is resolved against the folder of the app's project file, then that file's
  // folder is opened; e.g. a project in /work/app with index web/index.html opens /work/app/web.
  const QString indexFile = Shared::TSysUtils::ExpandFileNameRelBaseDir(
      app->IndexHtmlFilePath(), QFileInfo(app->FilePath()).absolutePath());
  Shared::TSysUtils::ShellOpen(QFileInfo(indexFile).absolutePath());
}

// --- View and help ---

void TMainActionsManager::WelcomeDockViewActionExecute() {
  // Welcome and messages panels are activated where they sit; help, about and web pages are first
  // docked as tabbed documents.
  FForm.ProgramWelcomeDockPanel->Activate();
  ShowPage(ProgramWelcomeDockForm,
           TProgramDocsDockForm::FileAddress(Shared::TProgramPaths::GetWelcomeIndexHtml()));
}

void TMainActionsManager::MessagesDockViewActionExecute() {
  FForm.ProgramMessagesDockPanel->Activate();
}

void TMainActionsManager::ProgramHelpActionExecute() {
  TDockingUtils::DockAsTabbedDoc(FForm.DockSite, FForm.ProgramHelpDockPanel);
  ShowPage(ProgramHelpDockForm, TProgramDocsDockForm::FileAddress(HelpStartPagePath()));
}

// The same start page as the help panel, handed to the system's default handler.
void TMainActionsManager::HelpInBrowserActionExecute() {
  Shared::TSysUtils::ShellOpen(HelpStartPagePath());
}

void TMainActionsManager::ProgramLicenseActionExecute() {
  Shared::TSysUtils::ShellOpen(Shared::TProgramPaths::GetProgramLicensePath());
}

void TMainActionsManager::ProgramHistoryActionExecute() {
  Shared::TSysUtils::ShellOpen(Shared::TProgramPaths::GetProgramHistoryPath());
}

void TMainActionsManager::ProgramAboutActionExecute() {
  TDockingUtils::DockAsTabbedDoc(FForm.DockSite, FForm.ProgramAboutDockPanel);
  ShowPage(ProgramAboutDockForm,
           TProgramDocsDockForm::FileAddress(Shared::TProgramPaths::GetAboutIndexHtml()));
}

// Resolves Path against the maker site address and sets the theme query from the dark-theme
// setting, e.g. "/support/" gives the site's support page with theme=dark when the dark theme is
// on. A leading slash replaces any path of the site address, and setQuery replaces any query it
// had.
QString TMainActionsManager::MakerPageAddress(const QString& Path) {
  QUrl address = QUrl(QString::fromUtf8(Shared::BuildSettings::MakerWebsite)).resolved(QUrl(Path));
  const bool dark = Shared::ProgramConfig && Shared::ProgramConfig->GUI->DarkTheme;
  address.setQuery(dark ? QStringLiteral("theme=dark") : QStringLiteral("theme=light"));
  return address.toString(QUrl::FullyEncoded);
}

void TMainActionsManager::ShowMakerPage(const QString& Path) {
  // The browser panel's caption is set on every call, then the panel is docked as a tabbed
  // document and sent to the page.
  FForm.ProgramWebBrowserDockPanel->SetCaption(Translator.T("Web Browser"));
  TDockingUtils::DockAsTabbedDoc(FForm.DockSite, FForm.ProgramWebBrowserDockPanel);
  ShowPage(ProgramWebBrowserDockForm, MakerPageAddress(Path));
}

void TMainActionsManager::SupportForumActionExecute() {
  ShowMakerPage(QStringLiteral("/support/"));
}

void TMainActionsManager::OstrandWebsiteActionExecute() { ShowMakerPage(QStringLiteral("/")); }

// --- Keys and the pop-up ---

bool TMainActionsManager::eventFilter(QObject* Watched, QEvent* Event) {
  // Handles three cases: F1 on the form, tab bars the dock site adds, and right clicks over the
  // site or its tab bars.
  if (Watched == &FForm && Event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    // A key a control let pass reaches the window too: only the window's own focus counts.
    const QWidget* focus = QApplication::focusWidget();
    // Release, not press, and no auto-repeat, so holding F1 opens the help once.
    if (key->key() == Qt::Key_F1 && !key->isAutoRepeat() && (!focus || focus == &FForm)) {
      ProgramHelpActionExecute();
      // Consumed, so nothing else handles this release.
      return true;
    }
    return false;
  }
  TDockSite* site = FForm.DockSite;
  if (Watched == site && Event->type() == QEvent::ChildPolished) {
    // The site makes its tab strips as panels come together.
    if (auto* bar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(Event)->child()))
      bar->installEventFilter(this);
    // Not consumed, so the site still gets the event for its child.
    return false;
  }
  if (Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
    const auto* bar = qobject_cast<QTabBar*>(Watched);
    // Only the site's direct tab bars count; a right click on any other watched widget passes
    // through.
    if (Watched == site || (bar && bar->parentWidget() == site)) {
      TabsPopupMenu->popup(QCursor::pos());
      return true;
    }
  }
  return false;
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_MainActionsManager.cpp"
