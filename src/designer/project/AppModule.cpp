/*
 * Keeps one open app's project data and file path, and wires its document panel, dock host,
 * preview and options forms together. The constructor builds the chain in order: the panel, the
 * dock host in the panel's content, then the options and preview forms in the host's two panels.
 * The panel's enter, close-query and close handlers lead back here through a guarded pointer.
 * Loading decodes the file over a copy of FData, then refreshes captions, starts the preview and
 * brings the panel forward. Saving goes through TProjectFile and clears FIsModified, and closing
 * the panel may ask to save before TAppsModule removes and frees the app.
 */
#include "designer/project/AppModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "browser/BrowserForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingUtils.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsModule.h"
#include "shared/ByteOrderMark.h"

namespace Lumetra::Designer {

namespace {

using Shared::TMsgDlgBtn;
using Shared::TProjectFile;

// The hourglass while a file is written, the default cursor back whatever happens.
class TWaitCursor {
 public:
  // The override cursor needs a QGuiApplication; under a plain core application FShown stays false
  // and neither end touches the cursor.
  TWaitCursor() : FShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (FShown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (FShown) QGuiApplication::restoreOverrideCursor();
  }
  // Not copyable, so each set of the cursor is matched by exactly one restore.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool FShown;
};

}  // namespace

TAppModule::TAppModule(TAppsModule& Apps, TDockSite* DockSite) : FApps(Apps) {
  FData.ID = Shared::TProjectFileData::NewAppID();

  // The handlers hold a guarded pointer: the panel outlives the app by a moment (it is freed
  // once its own close has returned).
  const QPointer<TAppModule> self(this);
  FDockPanel = new TDockPanel();
  FDockPanel->OnEnter = [self] {
    if (self) self->FApps.SetCurrentApp(self);
  };
  FDockPanel->OnCloseQuery = [self](bool& CanClose) {
    if (self) self->DockPanelCloseQuery(CanClose);
  };
  FDockPanel->OnClose = [self] {
    if (self) self->DockPanelClose();
  };
  FDockPanel->SetImageIndex(0);
  FDockPanel->SetClientKind(TDockClientKind::Document);
  FDockPanel->SetButtons(TDockPanelButton::Maximize | TDockPanelButton::Close);
  // Without a site the panel is created unplaced, and the tabbed docking at the end is skipped
  // too.
  if (DockSite) DockSite->AddPanel(FDockPanel);

  // The host's panels exist once this constructor returns, and the next two forms are parented to
  // their contents.
  FDockForm = new TAppMainDockForm(FDockPanel->Content());
  FDockForm->SetAppModuleRef(this);
  FDockForm->setVisible(true);

  FAppOptionsDockForm = new TAppOptionsDockForm(FDockForm->AppOptionsDockPanel()->Content());
  FAppOptionsDockForm->SetAppModuleRef(this);
  FAppOptionsDockForm->setVisible(true);
  // The request is passed on only when the open-apps list has a handler.
  connect(FAppOptionsDockForm, &TAppOptionsDockForm::ManageSigningToolsRequested, this, [this] {
    if (FApps.OnManageSigningTools) FApps.OnManageSigningTools();
  });

  FAppIndexDockForm = new TAppIndexDockForm(FDockForm->AppIndexDockPanel()->Content());
  // The callback reads IndexHtmlFilePath each time the preview asks, so it follows later changes
  // of the start page.
  FAppIndexDockForm->SetHomePage([this] { return IndexHtmlFilePath(); });
  FAppIndexDockForm->setVisible(true);

  if (DockSite) TDockingUtils::DockAsTabbedDoc(DockSite, FDockPanel);
}

TAppModule::~TAppModule() {
  // First the panel is forgotten (it goes once control is back in the event loop), then the
  // preview and the dock host are freed.
  TDockPanel* panel = FDockPanel;
  // Cleared first, so any handler or accessor running during the teardown below sees no panel.
  FDockPanel = nullptr;
  // The preview's home-page callback captures this app, so it is emptied before the app goes.
  if (FAppIndexDockForm) FAppIndexDockForm->SetHomePage({});
  delete FAppIndexDockForm.data();
  if (FAppOptionsDockForm) FAppOptionsDockForm->SetAppModuleRef(nullptr);
  delete FAppOptionsDockForm.data();
  if (FDockForm) FDockForm->SetAppModuleRef(nullptr);
  delete FDockForm.data();
  if (panel) {
    panel->HidePanel();
    // deleteLater rather than delete: the app can be freed from inside the panel's own close
    // handler (DockPanelClose), and the panel must survive until that call returns.
    panel->deleteLater();
  }
}

TDockPanel* TAppModule::DockPanel() const { return FDockPanel; }
TAppMainDockForm* TAppModule::DockForm() const { return FDockForm; }
TAppIndexDockForm* TAppModule::AppIndexDockForm() const { return FAppIndexDockForm; }
TAppOptionsDockForm* TAppModule::AppOptionsDockForm() const { return FAppOptionsDockForm; }

void TAppModule::SetAppName(const QString& Value) {
  if (FData.AppName == Value) return;
  FData.AppName = Value;
  if (FDockPanel) FDockPanel->SetCaption(Value);
}

void TAppModule::SetWidth(int Value) {
  // Only FData changes here; IsModified and the captions are left alone.
  if (FData.Width != Value) FData.Width = Value;
}

void TAppModule::SetHeight(int Value) {
  if (FData.Height != Value) FData.Height = Value;
}

void TAppModule::SetData(const Shared::TProjectFileData& Value) {
  // The app's own ID is copied in, so a differing ID alone never counts as a change: equal data
  // under another ID returns at the comparison.
  Shared::TProjectFileData data = Value;
  data.ID = FData.ID;
  if (data == FData) return;
  const bool renamed = data.AppName != FData.AppName;
  FData = data;
  FIsModified = true;
  // The captions are refreshed only when the name differs.
  if (renamed) UpdateCaptions();
}

void TAppModule::UpdateCaptions() {
  if (FDockPanel) FDockPanel->SetCaption(FData.AppName);
  if (FDockForm) {
    FDockForm->AppIndexDockPanel()->SetCaption(FTranslator.T("%s Index", {FData.AppName}));
    FDockForm->AppOptionsDockPanel()->SetCaption(FTranslator.T("%s Options", {FData.AppName}));
  }
}

QString TAppModule::AppFolder() const {
  // For example, /apps/demo/index.html gives /apps/demo, and an empty start page gives an empty
  // folder.
  return FData.IndexHtmlFilePath.isEmpty() ? QString() : QFileInfo(FData.IndexHtmlFilePath).path();
}

void TAppModule::StartPreview() {
  if (!FAppIndexDockForm) return;
  Browser::TBrowserForm* browser = FAppIndexDockForm->BrowserForm();
  if (!browser) return;
  const QFileInfo index(FData.IndexHtmlFilePath);
  QString folder = index.path();
  // QFileInfo::path has no trailing slash, so one is added: /apps/demo becomes /apps/demo/.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  browser->SetAppDirPath(folder);
  browser->SetHandleRequests(true);
  browser->SetAllowDebug(FData.AllowDebug);
  browser->SetAllowZoom(FData.AllowZoom);
  browser->SetAllowContextMenu(FData.AllowContextMenu);
  const QString address = QStringLiteral("file:///") + index.fileName();
  // An existing browser navigates at once; otherwise the address becomes the start page and the
  // browser is created.
  if (browser->Browser()) {
    browser->Navigate(address);
  } else {
    browser->SetStartPageURL(address);
    browser->InitializeBrowser();
  }
}

bool TAppModule::LoadFromFile(const QString& FilePath) {
  // Hidden first; after any failure below it stays hidden.
  if (FDockPanel) FDockPanel->HidePanel();

  // A path already set in FFilePath wins over the argument, while the argument still goes to the
  // codec as the base path.
  const QString source = FFilePath.isEmpty() ? FilePath : FFilePath;
  // Every failure throws with a message naming the source path, and up to the assignment below
  // FData is untouched.
  const auto fail = [&](const QString& Reason) {
    throw TAppFileError(FTranslator.T("The app project file \"%s\" cannot be opened:",
                                      {QDir::toNativeSeparators(source)}) +
                        QLatin1Char(' ') + Reason);
  };
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) fail(file.errorString());

  // Missing values keep what the app has: its defaults and its fresh ID.
  Shared::TProjectFileData data = FData;
  TProjectFile codec;
  if (!codec.LoadFromBytes(bytes, FilePath, data)) fail(codec.ErrorText());
  // A file without an ID keeps the app's fresh one.
  if (data.ID.isEmpty()) data.ID = FData.ID;
  FData = data;
  FIsModified = false;

  UpdateCaptions();
  StartPreview();

  // Pending events are run before the panel is shown again.
  QCoreApplication::processEvents();
  BringForward();
  return true;
}

void TAppModule::BringForward() {
  if (FDockForm) FDockForm->ApplyDesignLayout();
  if (FDockPanel) FDockPanel->ShowPanel();
  // Given now when the window has the keys, else once it has them again (after the dialog
  // that asked for the app).
  if (FDockForm) FDockForm->AppIndexDockPanel()->setFocus();
}

QString TAppModule::GetXml() const {
  QByteArray bytes;
  TProjectFile codec;
  if (!codec.SaveToBytes(FData, FFilePath, bytes)) throw TAppFileError(codec.ErrorText());
  // A leading byte-order mark is stripped, so the returned text does not begin with U+FEFF.
  return QString::fromUtf8(Shared::WithoutUtf8ByteOrderMark(bytes).toByteArray());
}

void TAppModule::SaveToFile(const QString& FilePath) {
  // Held for the whole write; its destructor restores the cursor also when the write throws.
  const TWaitCursor waitCursor;
  TProjectFile codec;
  // A failed write throws before this line, so FIsModified keeps its value.
  if (!codec.SaveToFile(FData, FilePath)) throw TAppFileError(codec.ErrorText());
  FIsModified = false;
}

bool TAppModule::Save() {
  if (!FFilePath.isEmpty()) {
    SaveToFile(FFilePath);
    return true;
  }
  // With no file yet, the dialog is offered in the start page's folder under the app's name.
  const std::optional<QString> chosen = FApps.ExecuteSaveDialog(this, FData.AppName, AppFolder());
  if (!chosen) return false;
  FFilePath = *chosen;
  try {
    SaveToFile(FFilePath);
  } catch (...) {
    // A failed first save leaves the app without a file again, and the error goes on to the
    // caller.
    FFilePath.clear();
    throw;
  }
  TAppsModule::AddToRecents(FFilePath);
  FApps.RecentFilesChanged();
  return true;
}

void TAppModule::SaveAs() {
  const std::optional<QString> chosen = FApps.ExecuteSaveDialog(this, FData.AppName, AppFolder());
  if (!chosen) return;

  // The icon is stored relative to the project's folder: it names the same file from the new
  // one. Without a file so far the stored text has no folder to be relative to and stays.
  const QString oldFilePath = FFilePath;
  const QString oldIcoPath = FData.IcoPath;
  // The icon path is resolved against the old project, then stored relative to the chosen one:
  // icons/a.ico beside /p/old resolves to /p/old/icons/a.ico and is stored as seen from the new
  // file.
  if (!oldFilePath.isEmpty() && !oldIcoPath.isEmpty())
    FData.IcoPath =
        TProjectFile::ToStoredPath(TProjectFile::ResolveIcoPath(oldIcoPath, oldFilePath), *chosen);
  FFilePath = *chosen;
  try {
    SaveToFile(FFilePath);
  } catch (...) {
    // Both values go back, so after a failed write the app points at its old file with its old
    // icon text.
    FFilePath = oldFilePath;
    FData.IcoPath = oldIcoPath;
    throw;
  }
  // The old path leaves the recents list and the new one is added to it.
  if (!oldFilePath.isEmpty()) TAppsModule::RemoveRecent(oldFilePath);
  TAppsModule::AddToRecents(FFilePath);
  FApps.RecentFilesChanged();
}

void TAppModule::Close() {
  if (FDockPanel) FDockPanel->ClosePanel();
}

void TAppModule::RenameApp(const QString& NewName) {
  // An app without a file has nothing to rename, and the call does nothing.
  if (FFilePath.isEmpty()) return;
  if (NewName.isEmpty() || NewName.contains(QLatin1Char('/')) ||
      NewName.contains(QLatin1Char('\\')) || NewName == QLatin1String(".") ||
      NewName == QLatin1String(".."))
    throw TAppFileError(FTranslator.T("\"%s\" is not a valid file name.", {NewName}));
  const QString newPath =
      QFileInfo(FFilePath).dir().filePath(Shared::TProjectFile::FileNameOf(NewName));
  // When the new path equals the old one, QFile::rename is skipped, since it fails on an existing
  // target.
  if (newPath != FFilePath && !QFile::rename(FFilePath, newPath))
    throw TAppFileError(FTranslator.T("The app project file cannot be renamed to \"%s\".",
                                      {QDir::toNativeSeparators(newPath)}));
  FFilePath = newPath;
  // Save now writes to the new path, because FFilePath is set.
  Save();
}

void TAppModule::DockPanelCloseQuery(bool& CanClose) {
  // An unmodified app closes without a question.
  if (!FIsModified) return;
  const TMsgDlgBtn answer = FApps.AskWarning(
      FTranslator.T("The %s app is modified. Do you want to save the changes?", {FData.AppName}),
      TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel, TMsgDlgBtn::Cancel);
  switch (answer) {
    case TMsgDlgBtn::Yes: {
      try {
        QString target = FFilePath;
        if (target.isEmpty()) {
          // Written where the user says, yet the app keeps no file: it is closing.
          const std::optional<QString> chosen =
              FApps.ExecuteSaveDialog(this, FData.AppName, QString());
          if (!chosen) {
            CanClose = false;
            return;
          }
          target = *chosen;
        }
        SaveToFile(target);
      } catch (const TAppFileError& Error) {
        // Unsaved changes are not dropped by a failed write: the app stays open.
        FApps.ShowError(Error.Message());
        CanClose = false;
      }
      return;
    }
    // No: the panel closes and the changes are dropped.
    case TMsgDlgBtn::No:
      return;
    // Cancel, or any other answer, keeps the panel open.
    default:
      CanClose = false;
      return;
  }
}

void TAppModule::DockPanelClose() {
  // The panel is hidden before removal, because RemoveApp frees this app while the panel's own
  // deletion is deferred.
  if (FDockPanel) FDockPanel->HidePanel();
  // Copied to a local, because after RemoveApp this object and its FApps member are gone.
  TAppsModule& apps = FApps;
  apps.RemoveApp(this);  // frees this app
  apps.UpdateAppInfo();
}

}  // namespace Lumetra::Designer
