// The apps open in the designer: the owning list of TAppModule in the order they were opened or
// created, the current app, the naming of new apps, and what acts on one app by its file or on
// all of them (open, create, save all, close all). The main window makes one, the global
// AppsModule, and routes its file actions here; its close query asks CloseAll.
//
// The file dialogs that ask for a project file are set up here and also serve TAppModule's
// Save and SaveAs.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "designer/project/AppModule.h"
#include "platform/dialogs/FileDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

class TDockSite;

class TAppsModule : public QObject {
  Q_OBJECT

 public:
  // `DockSite` is the main window's site, into whose document area the apps' panels go.
  explicit TAppsModule(TDockSite* DockSite, QObject* Parent = nullptr);
  // Frees every open app.
  ~TAppsModule() override;

  TAppModule* CurrentApp() const { return FCurrentApp; }
  // Makes `App` current (none: no app is), shows its panel and refreshes the captions.
  void SetCurrentApp(TAppModule* App);

  // The open apps in the order they were opened or created.
  QList<TAppModule*> AppsList() const;
  int AppsCount() const { return static_cast<int>(FAppsList.size()); }
  // Removes `App` from the list and frees it (the current app becomes none when it was it).
  void RemoveApp(TAppModule* App);
  // True when `Object` is the panel of an open app.
  bool IsAppDockPanel(const QObject* Object) const;

  // The next "New App %d" that no open app bears (letter case not counted).
  QString GetNewAppName();
  // Opens a new, unsaved app for the start page `IndexHtmlFilePath` and makes it current.
  TAppModule* CreateApp(const QString& IndexHtmlFilePath);
  // Opens the project file `FilePath`, or brings forward the app that has it open already (the
  // same file by any path: relative, with "." or ".." steps, or through a link). Throws
  // TAppFileError when the file does not exist or cannot be opened; no app is added then.
  TAppModule* OpenApp(const QString& FilePath);
  // Asks for project files (several may be chosen) and opens each, in the dialog's order.
  void OpenApp();
  // Saves every open app in list order; a cancelled save dialog skips that app.
  void SaveAll();
  // Closes every app, from the last to the first, asking about the modified ones; false when
  // the user cancelled (the apps not reached yet stay open).
  bool CloseAll();
  // Refreshes the current app's captions; with no app open the name counter starts again.
  void UpdateAppInfo();

  // The recent files of the program configuration have changed (the main window rebuilds its
  // items).
  std::function<void()> OnRecentFilesChanged;
  void RecentFilesChanged();
  // Adds or removes `FilePath` in the recent files of the program configuration.
  static void AddToRecents(const QString& FilePath);
  static void RemoveRecent(const QString& FilePath);

  // An app's options asked for the program options at their signing tools (the main window
  // shows them there).
  std::function<void()> OnManageSigningTools;

  // The dialogs' settings: a project file to save, and one to open.
  Platform::TFileDialogOptions SaveDialogOptions() const;
  Platform::TFileDialogOptions OpenDialogOptions() const;
  // Asks for a project file to save `ForApp` to, starting with `FileName` in `Folder` (empty:
  // where the dialog was left); none when cancelled. The file of another open app is refused
  // with TAppFileError: two apps on one file would overwrite each other.
  std::optional<QString> ExecuteSaveDialog(const TAppModule* ForApp, const QString& FileName,
                                           const QString& Folder) const;
  // The localized message box, with a warning icon.
  Shared::TMsgDlgBtn AskWarning(const QString& Msg, Shared::TMsgDlgButtons Buttons,
                                Shared::TMsgDlgBtn DefaultButton) const;
  // The localized error box with OK.
  void ShowError(const QString& Msg) const;

  // The name counter: the number of the last new app's name; 0 while no app is open.
  int AppCreationCount() const { return FAppCreationCount; }

 signals:
  // CurrentApp() is another app now (or none).
  void CurrentAppChanged();
  // An app has joined the list or left it.
  void AppsListChanged();

 private:
  // Makes `App` current, telling when that changes anything.
  void SetCurrent(TAppModule* App);

  TDockSite* FDockSite;
  Shared::TTranslator FTranslator;
  std::vector<std::unique_ptr<TAppModule>> FAppsList;
  TAppModule* FCurrentApp = nullptr;
  int FAppCreationCount = 0;
};

// The open apps of the running designer; null before the main window has made it.
extern TAppsModule* AppsModule;

}  // namespace Lumetra::Designer
