/*
 * Keeps the designer's open apps in one owning list with a current-app pointer and one global
 * instance. A new or opened app joins the list, becomes current, and is announced through
 * AppsListChanged and CurrentAppChanged. Project files are matched by SameFileKey, so one file is
 * never open as two apps or saved over another open app's file. CloseAll and RemoveApp take apps
 * out of the list before they are freed. Recent files and message boxes go through the program
 * configuration and the i18n module when those globals exist, and skip them or use a local dialog
 * otherwise.
 */
#include "designer/project/AppsModule.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "designer/docking/DockPanel.h"
#include "designer/project/AppMainDockForm.h"
#include "shared/I18nModule.h"
#include "shared/ProgramConfig.h"
#include "shared/ProjectFile.h"

namespace Lumetra::Designer {

TAppsModule* AppsModule = nullptr;

namespace {

using Shared::TMsgDlgBtn;
using Shared::TMsgDlgButtons;

// The one name of a file, whichever way it is reached: links resolved when the file exists,
// else the absolute path without "." and ".." steps. Letter case counts.
QString SameFileKey(const QString& FilePath) {
  const QFileInfo info(FilePath);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist yet, such as a save target, so such
  // a path is still compared, in its cleaned absolute form.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

TAppsModule::TAppsModule(TDockSite* DockSite, QObject* Parent)
    : QObject(Parent), FDockSite(DockSite) {
  // Only the first instance becomes the global; a later one leaves it pointing at the first.
  if (!AppsModule) AppsModule = this;
}

TAppsModule::~TAppsModule() {
  // Cleared first, so no current-app pointer refers to an app that is being freed.
  FCurrentApp = nullptr;
  // Freed from the last to the first, each leaving the list before it goes.
  while (!FAppsList.empty()) {
    // The app is freed at the end of this loop pass, once it is already out of the list.
    std::unique_ptr<TAppModule> app = std::move(FAppsList.back());
    FAppsList.pop_back();
  }
  if (AppsModule == this) AppsModule = nullptr;
}

QList<TAppModule*> TAppsModule::AppsList() const {
  QList<TAppModule*> apps;
  for (const auto& app : FAppsList) apps << app.get();
  return apps;
}

void TAppsModule::SetCurrent(TAppModule* App) {
  if (FCurrentApp == App) return;
  FCurrentApp = App;
  emit CurrentAppChanged();
}

void TAppsModule::SetCurrentApp(TAppModule* App) {
  if (FCurrentApp == App) return;
  SetCurrent(App);
  if (App && App->DockPanel()) App->DockPanel()->ShowPanel();
  UpdateAppInfo();
}

void TAppsModule::RemoveApp(TAppModule* App) {
  const auto it = std::find_if(FAppsList.begin(), FAppsList.end(),
                               [App](const auto& Entry) { return Entry.get() == App; });
  // The current app is reset before the list check, so it becomes none even when `App` is not in
  // the list.
  if (FCurrentApp == App) SetCurrent(nullptr);
  if (it == FAppsList.end()) return;
  // Out of the list first, so that nothing finds it while it is freed.
  std::unique_ptr<TAppModule> removed = std::move(*it);
  FAppsList.erase(it);
  removed.reset();
  // Sent only when an app really left the list.
  emit AppsListChanged();
}

bool TAppsModule::IsAppDockPanel(const QObject* Object) const {
  if (!Object) return false;
  return std::any_of(FAppsList.begin(), FAppsList.end(), [Object](const auto& App) {
    return static_cast<const QObject*>(App->DockPanel()) == Object;
  });
}

QString TAppsModule::GetNewAppName() {
  QSet<QString> taken;
  // Names are compared case-folded, so "new app 2" also blocks "New App 2".
  for (const auto& app : FAppsList) taken.insert(app->AppName().toCaseFolded());
  QString name;
  do {
    // The counter keeps growing across calls and is only reset by UpdateAppInfo once no app is
    // open. For example, with the counter at 0 and apps named "New App 1" and "new app 2", this
    // tries 1, then 2, and returns "New App 3" with the counter at 3.
    ++FAppCreationCount;
    name = QStringLiteral("New App %1").arg(FAppCreationCount);
  } while (taken.contains(name.toCaseFolded()));
  return name;
}

TAppModule* TAppsModule::CreateApp(const QString& IndexHtmlFilePath) {
  auto created = std::make_unique<TAppModule>(*this, FDockSite);
  TAppModule* app = created.get();
  app->SetWidth(800);
  app->SetHeight(600);
  app->SetAppName(GetNewAppName());
  app->SetIndexHtmlFilePath(IndexHtmlFilePath);
  app->UpdateCaptions();
  if (app->DockPanel()) app->DockPanel()->ShowPanel();
  // The panel is shown and the preview started before the app joins the list, so AppsListChanged
  // sees an app that is already running.
  app->StartPreview();
  FAppsList.push_back(std::move(created));
  emit AppsListChanged();
  SetCurrentApp(app);
  app->BringForward();
  return app;
}

TAppModule* TAppsModule::OpenApp(const QString& FilePath) {
  const QFileInfo info(FilePath);
  if (FilePath.isEmpty() || !info.isFile())
    throw TAppFileError(
        FTranslator.T("Sorry, the %s file do not exists.", {QDir::toNativeSeparators(FilePath)}));

  const QString key = SameFileKey(FilePath);
  for (const auto& app : FAppsList) {
    // Apps that have no project file yet are skipped. A match only shows the existing app's panel;
    // SetCurrent is not called here.
    if (!app->FilePath().isEmpty() && SameFileKey(app->FilePath()) == key) {
      if (app->DockPanel()) app->DockPanel()->ShowPanel();
      UpdateAppInfo();
      return app.get();
    }
  }

  // Kept as the user named it (a link stays a link), only made full and clean.
  const QString fullPath = QDir::cleanPath(info.absoluteFilePath());
  FAppsList.push_back(std::make_unique<TAppModule>(*this, FDockSite));
  TAppModule* app = FAppsList.back().get();
  // The app is made current before it loads, so a failed load is undone by RemoveApp, which also
  // resets the current app to none.
  SetCurrent(app);
  app->SetFilePath(fullPath);
  try {
    app->LoadFromFile(fullPath);
  } catch (...) {
    RemoveApp(app);
    UpdateAppInfo();
    // The load's own error is rethrown after the app is gone, and AppsListChanged was never sent
    // for it.
    throw;
  }
  UpdateAppInfo();
  emit AppsListChanged();
  AddToRecents(fullPath);
  RecentFilesChanged();
  return app;
}

void TAppsModule::OpenApp() {
  // Every chosen file, in the dialog's order; one that cannot be opened stops the rest.
  for (const QString& file : Platform::FileDialogs().ShowOpenFiles(OpenDialogOptions()))
    OpenApp(file);
}

void TAppsModule::SaveAll() {
  for (TAppModule* app : AppsList()) app->Save();
}

bool TAppsModule::CloseAll() {
  TMsgDlgButtons buttons =
      TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll;
  // The loop runs from the last app down, so closing an app does not shift the indexes still to
  // come.
  for (int i = AppsCount() - 1; i >= 0; --i) {
    // Skips an index that no longer exists because the list has shrunk below it.
    if (i >= AppsCount()) continue;
    TAppModule* app = FAppsList[i].get();
    if (!app->IsModified()) {
      app->Close();
      continue;
    }
    // With a single app left in the list, "No to all" would mean the same as "No", so it is
    // dropped.
    if (AppsCount() == 1) buttons &= ~TMsgDlgButtons(TMsgDlgBtn::NoToAll);
    if (app->DockPanel()) app->DockPanel()->ShowPanel();
    const TMsgDlgBtn answer = AskWarning(
        FTranslator.T("%s is modified. Do you want to save the changes?", {app->AppName()}),
        buttons, TMsgDlgBtn::Cancel);
    switch (answer) {
      case TMsgDlgBtn::Yes:
        // An app with a file is written straight to it. Otherwise Save asks for a file, and
        // refusing that stops the whole close.
        if (!app->FilePath().isEmpty())
          app->SaveToFile(app->FilePath());
        else if (!app->Save())
          return false;
        app->Close();
        break;
      case TMsgDlgBtn::No:
        app->SetIsModified(false);
        app->Close();
        break;
      case TMsgDlgBtn::NoToAll:
        app->SetIsModified(false);
        app->Close();
        // Clears every remaining app's modified flag, so the later passes close them without
        // asking.
        for (const auto& other : FAppsList) other->SetIsModified(false);
        break;
      // Cancel, or closing the box, stops here and leaves the apps not yet reached open.
      default:
        return false;
    }
  }
  return true;
}

void TAppsModule::UpdateAppInfo() {
  if (FAppsList.empty()) {
    // The counter restarts only when no app is open, so the next new app is "New App 1" again.
    FAppCreationCount = 0;
    return;
  }
  if (FCurrentApp) FCurrentApp->UpdateCaptions();
}

void TAppsModule::RecentFilesChanged() {
  if (OnRecentFilesChanged) OnRecentFilesChanged();
}

void TAppsModule::AddToRecents(const QString& FilePath) {
  // Does nothing while no program configuration exists.
  if (Shared::ProgramConfig) Shared::ProgramConfig->RecentFiles->AddToRecents(FilePath);
}

void TAppsModule::RemoveRecent(const QString& FilePath) {
  if (Shared::ProgramConfig) Shared::ProgramConfig->RecentFiles->RemoveRecent(FilePath);
}

Platform::TFileDialogOptions TAppsModule::SaveDialogOptions() const {
  Platform::TFileDialogOptions options;
  options.Title = FTranslator.T("Save app");
  options.OkButtonText = FTranslator.T("Save app");
  options.DefaultExtension = QLatin1String(Shared::TProjectFile::Extension);
  options.FileName = Shared::TProjectFile::FileNameOf(QStringLiteral("MyApp"));
  options.FileTypes = {
      {FTranslator.T("App files"), Shared::TProjectFile::FileNameOf(QStringLiteral("*"))}};
  options.OverwritePrompt = true;
  return options;
}

std::optional<QString> TAppsModule::ExecuteSaveDialog(const TAppModule* ForApp,
                                                      const QString& FileName,
                                                      const QString& Folder) const {
  Platform::TFileDialogOptions options = SaveDialogOptions();
  options.FileName = FileName;
  options.Folder = Folder;
  const std::optional<QString> chosen =
      Platform::FileDialogs().Show(Platform::TFileDialogKind::Save, options);
  if (!chosen) return chosen;
  // The chosen file is compared with the open apps' files by the same rule that OpenApp uses.
  const QString key = SameFileKey(*chosen);
  for (const auto& app : FAppsList) {
    // `ForApp`'s own file is excluded, so an app can still be saved over the file it already has.
    if (app.get() != ForApp && !app->FilePath().isEmpty() && SameFileKey(app->FilePath()) == key)
      throw TAppFileError(
          FTranslator.T("The app project file \"%s\" is open in the designer as another "
                        "app. Close that app first, or save this one under another name.",
                        {QDir::toNativeSeparators(*chosen)}));
  }
  return chosen;
}

Platform::TFileDialogOptions TAppsModule::OpenDialogOptions() const {
  Platform::TFileDialogOptions options;
  options.Title = FTranslator.T("Open app");
  options.OkButtonText = FTranslator.T("Open app");
  options.FileNameLabel = FTranslator.T("Open app");
  options.DefaultExtension = QLatin1String(Shared::TProjectFile::Extension);
  options.FileTypes = {
      {FTranslator.T("App files"), Shared::TProjectFile::FileNameOf(QStringLiteral("*"))}};
  return options;
}

TMsgDlgBtn TAppsModule::AskWarning(const QString& Msg, TMsgDlgButtons Buttons,
                                   TMsgDlgBtn DefaultButton) const {
  // Without the i18n module, a dialog built on this module's translator is used instead.
  if (Shared::I18nModule)
    return Shared::I18nModule->MessageDlg().Execute(Msg, Shared::TMsgDlgType::Warning, Buttons,
                                                    DefaultButton);
  return Shared::TMessageDialog(FTranslator)
      .Execute(Msg, Shared::TMsgDlgType::Warning, Buttons, DefaultButton);
}

void TAppsModule::ShowError(const QString& Msg) const {
  if (Shared::I18nModule) {
    Shared::I18nModule->MessageDlg().Execute(Msg, Shared::TMsgDlgType::Error, TMsgDlgBtn::OK);
    return;
  }
  Shared::TMessageDialog(FTranslator).Execute(Msg, Shared::TMsgDlgType::Error, TMsgDlgBtn::OK);
}

}  // namespace Lumetra::Designer
