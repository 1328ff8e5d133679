// One app open in the designer: its project model (every setting the app is compiled with),
// the reading and writing of its project file, and its pieces of the designer's window: a
// document panel in the main dock site holding the app's dock host, which holds the preview
// (Index) and the options (Options).
//
// The open-apps list (TAppsModule) owns every app; removing one from it frees it, and the app
// frees its forms (first it forgets its panel, then the preview, the options and the dock host).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "shared/MessageError.h"
#include "shared/ProjectFile.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

class TAppIndexDockForm;
class TAppMainDockForm;
class TAppOptionsDockForm;
class TAppsModule;
class TDockPanel;
class TDockSite;

// A project file that could not be read, written or moved; the message names the file and the
// reason, ready to be shown.
class TAppFileError : public Shared::TMessageError {
 public:
  using TMessageError::TMessageError;
};

class TAppModule : public QObject {
  Q_OBJECT

 public:
  // A new app with the defaults (and a fresh ID), its panel docked as a tab of `DockSite`'s
  // document area, for the open-apps list `Apps`.
  TAppModule(TAppsModule& Apps, TDockSite* DockSite);
  ~TAppModule() override;

  // --- The project model ---
  const Shared::TProjectFileData& Data() const { return FData; }
  // Takes every value of `Value` but the ID (which never changes) and marks the app modified
  // when one of them differs; the panel caption follows the name. The options form stores
  // its controls through here.
  void SetData(const Shared::TProjectFileData& Value);
  const QString& ID() const { return FData.ID; }
  const QString& AppName() const { return FData.AppName; }
  // Assigns only when the value differs, and then also sets the panel's caption.
  void SetAppName(const QString& Value);
  const QString& IndexHtmlFilePath() const { return FData.IndexHtmlFilePath; }
  void SetIndexHtmlFilePath(const QString& Value) { FData.IndexHtmlFilePath = Value; }
  int Width() const { return FData.Width; }
  void SetWidth(int Value);
  int Height() const { return FData.Height; }
  void SetHeight(int Value);
  // Full path of the project file; empty until the app is first saved.
  const QString& FilePath() const { return FFilePath; }
  void SetFilePath(const QString& Value) { FFilePath = Value; }
  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool Value) { FIsModified = Value; }

  // --- The user interface pieces ---
  TDockPanel* DockPanel() const;
  TAppMainDockForm* DockForm() const;
  TAppIndexDockForm* AppIndexDockForm() const;
  TAppOptionsDockForm* AppOptionsDockForm() const;

  // --- The project file ---
  // Reads the project file at FilePath() (set just before); `FilePath` is the base of the
  // start page's path. Then shows the panel and starts the preview. A file that cannot be
  // read, is not well-formed or holds no app throws TAppFileError and leaves the app as it was
  // (the panel hidden).
  bool LoadFromFile(const QString& FilePath);
  // The project document as SaveToFile writes it (paths relative to FilePath()'s folder).
  // Throws TAppFileError when a value cannot be written.
  QString GetXml() const;
  // Writes the project file to `FilePath` (paths relative to its folder) and clears
  // IsModified. A value that cannot be written or a file that cannot be written throws
  // TAppFileError; the file and IsModified are then left as they were.
  void SaveToFile(const QString& FilePath);
  // Saves to FilePath(), or asks for a file first when there is none (false: cancelled).
  bool Save();
  // Saves to a file asked for; the icon path is made relative to the new folder.
  void SaveAs();
  // Closes the panel; its close query may keep it (and the app) open.
  void Close();
  // Moves the project file to `NewName` + ".kvo" in its folder and saves it there (only when
  // the app has a file). A name with a folder separator throws TAppFileError.
  void RenameApp(const QString& NewName);

  // Brings the app's panel to the front, its preview shown, and gives the preview the keys:
  // what the user types and the window's commands go to this app from now on.
  void BringForward();
  // Shows the captions of the panel and the dock host's two panels for the current name.
  void UpdateCaptions();
  // Points the preview at the start page's folder and opens the start page.
  void StartPreview();

 private:
  void DockPanelCloseQuery(bool& CanClose);
  void DockPanelClose();
  // The folder of the start page; empty without one.
  QString AppFolder() const;

  TAppsModule& FApps;
  Shared::TTranslator FTranslator;
  Shared::TProjectFileData FData;
  QString FFilePath;
  bool FIsModified = false;
  // The panel lives in the main dock site, which may go first; the forms live in the panel.
  QPointer<TDockPanel> FDockPanel;
  QPointer<TAppMainDockForm> FDockForm;
  QPointer<TAppIndexDockForm> FAppIndexDockForm;
  QPointer<TAppOptionsDockForm> FAppOptionsDockForm;
};

}  // namespace Lumetra::Designer
