// Every command of the designer's main window as one action: its caption, hint, shortcut,
// image and when it is enabled, and what it does. The menu bar, the tool bar and the tabs
// pop-up of the dock site only place these actions. The recent project files are listed under
// the menu bar's Recents item and under the tool bar's Recents button.
//
// The menu bar's items carry their own captions with their accelerators ("Sa&mples..."), the
// actions the plain ones ("Samples..."); an item follows its action's enabling and runs it.
// Enabling is worked out anew whenever the current app, the list of open apps, the focus, the
// program options panel or the compile changes, and after every command.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace Lumetra::Designer {

class TAppsModule;
class TMainForm;
class TReleaseCheck;

class TMainActionsManager : public QObject {
  Q_OBJECT

 public:
  // Makes the actions, the menu bar, the tool bar and the tabs pop-up of `Form`, whose panels
  // and dock site exist already.
  explicit TMainActionsManager(TMainForm& Form);
  ~TMainActionsManager() override;

  // The actions, in the order of the table they are made from.
  QAction* const NewAppAction;
  QAction* const ProgramHelpAction;
  QAction* const HelpInBrowserAction;
  QAction* const OpenAction;
  QAction* const AppSamplesAction;
  QAction* const RecentFilesAction;
  QAction* const SaveAction;
  QAction* const SaveAsAction;
  QAction* const SaveAllAction;
  QAction* const CloseAction;
  QAction* const CloseOthersAction;
  QAction* const CloseAllAction;
  QAction* const ExitAction;
  QAction* const CheckForUpdatesAction;
  QAction* const WelcomeDockViewAction;
  QAction* const MessagesDockViewAction;
  QAction* const SupportForumAction;
  QAction* const OstrandWebsiteAction;
  QAction* const ProgramLicenseAction;
  QAction* const ProgramHistoryAction;
  QAction* const ProgramAboutAction;
  QAction* const CompileAppAction;
  QAction* const AppOptionsAction;
  QAction* const CreateAppBatAction;
  QAction* const ProgramOptionsAction;
  QAction* const OpenAppFolderAction;
  QAction* const AIToolsCodGenAction;
  QAction* const AIToolsChatConvAction;

  QMenuBar* const MainActionsMenuBar;
  QToolBar* const MainActionsToolbar;
  QMenu* const TabsPopupMenu;
  // The recent files under the menu bar's "&Recents" item and under the tool bar's button.
  QMenu* const RecentFilesMenu;
  QMenu* const RecentFilesToolbarMenu;

  QList<QAction*> Actions() const;

  // The menu bar's address of the maker's website, at `Path` ("/" or "/support/"), with the
  // theme of the interface as its query.
  static QString MakerPageAddress(const QString& Path);

  // Hooks what the window makes at its first show: the open apps (the app list and the recent
  // files they change) and the program options (their removal of the recent files).
  void WatchShownParts(TAppsModule& Apps);

  // Works out every action's enabling.
  void UpdateActions();
  // Lists the recent files that exist anew under both Recents items (the path as the item's
  // data, its caption showing the path as it is), a separator last.
  void UpdateRecentFilesToolbarItems();

  // The commands (the compile's is the main window's).
  void NewAppActionExecute();
  void ProgramHelpActionExecute();
  void HelpInBrowserActionExecute();
  // Opens every project file chosen in the dialog.
  void OpenActionExecute();
  void AppSamplesActionExecute();
  // The newest recent file; nothing when the list is empty.
  void RecentFilesActionExecute();
  // Saves the current app (and, with its options showing, stores them and saves it again), or
  // stores the program options while they show and no app is current.
  void SaveActionExecute();
  void SaveAsActionExecute();
  void SaveAllActionExecute();
  void CloseActionExecute();
  // Closes the open apps but the current one, the last first.
  void CloseOthersActionExecute();
  void CloseAllActionExecute();
  void ExitActionExecute();
  // Asks the update server with the busy cursor showing and returns at once: the window goes on
  // answering, and the outcome's box or the new-release dialog follows the server's answer. A
  // check asked for while one runs is that one. A build without an update server says so.
  void CheckForUpdatesActionExecute();
  void WelcomeDockViewActionExecute();
  void MessagesDockViewActionExecute();
  void SupportForumActionExecute();
  void OstrandWebsiteActionExecute();
  void ProgramLicenseActionExecute();
  void ProgramHistoryActionExecute();
  void ProgramAboutActionExecute();
  void AppOptionsActionExecute();
  void CreateAppBatActionExecute();
  void ProgramOptionsActionExecute();
  void OpenAppFolderActionExecute();
  void AIToolsCodGenActionExecute();
  void AIToolsChatConvActionExecute();
  // The recent file of the item `Item` (its data), opened when it exists; else a warning.
  void RecentFileItemExecute(const QAction* Item);

  // The program options panel shows, in front of the tabs it shares a place with.
  bool ProgramOptionsShowing() const;

 protected:
  // F1 released while the window itself has the focus; a right press on the dock site's own
  // surface.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Key,
                     int ImageIndex, const char* ThemeIcon, int FallbackIcon);
  void BuildMenuBar();
  void BuildToolbar();
  void BuildTabsPopupMenu();
  // A menu item of `Action` with the caption `Caption`.
  void AddMenuItem(QMenu* Menu, QAction* Action, const char* Caption);
  void ConnectActions();
  void ClearRecentItems();
  // Opens the recent file `Path` when it exists; else the warning naming it.
  void OpenRecentFile(const QString& Path);
  // Shows the maker's page at `Path` in the web browser panel, docked as a tabbed document.
  void ShowMakerPage(const QString& Path);
  // The hourglass while `Work` runs, gone again however it ends.
  static void WithWaitCursor(const std::function<void()>& Work);
  void ReleaseCheckFinished();

  TMainForm& FForm;
  QToolButton* FRecentFilesButton = nullptr;
  // Made for the recent files, freed with every update.
  QList<QAction*> FRecentItems;
  // The program options panel is in front among its tabs (or alone), as it last told.
  bool FProgramOptionsShowing = false;
  // The update check of Check for updates while it runs.
  TReleaseCheck* FReleaseCheck = nullptr;
};

}  // namespace Lumetra::Designer
