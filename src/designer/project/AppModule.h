// One app open in the designer: its project model (every setting the app is compiled with),
// the reading and writing of its project file, and its pieces of the designer's window: a
// document panel in the main dock site holding the app's dock host, which holds the preview
// (Index) and the options (Options).
//
// The open-apps list (TAppsModule) owns every app; removing one from it frees it, and the app
// frees its forms (first it forgets its panel, then the preview, the options and the dock host).
#pragma once

#include <QObject>
#include <QString>

#include "shared/ProjectFile.h"

namespace Lumetra::Designer {

class TAppIndexDockForm;
class TAppMainDockForm;
class TAppsModule;
class TDockPanel;
class TDockSite;

class TAppModule : public QObject {
  Q_OBJECT

 public:
  // A new app with the defaults (and a fresh ID), its panel docked as a tab of `DockSite`'s
  // document area, for the open-apps list `Apps`.
  TAppModule(TAppsModule& Apps, TDockSite* DockSite);
  ~TAppModule() override;

  // --- The project model ---
  const Shared::TProjectFileData& Data() const { return FData; }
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
  TDockPanel* DockPanel() const { return FDockPanel; }
  TAppMainDockForm* DockForm() const { return FDockForm; }
  TAppIndexDockForm* AppIndexDockForm() const { return FAppIndexDockForm; }

  // --- The project file ---
  // Reads the project file at FilePath() (set just before); `FilePath` is the base of the
  // start page's path.
  bool LoadFromFile(const QString& FilePath);
  // The project document as SaveToFile writes it.
  QString GetXml() const;
  void SaveToFile(const QString& FilePath);
  bool Save();
  void SaveAs();
  void Close();
  void RenameApp(const QString& NewName);

 private:
  void DockPanelCloseQuery(bool& CanClose);
  void DockPanelClose();

  TAppsModule& FApps;
  Shared::TProjectFileData FData;
  QString FFilePath;
  bool FIsModified = false;
  TDockPanel* FDockPanel = nullptr;
  TAppMainDockForm* FDockForm = nullptr;
  TAppIndexDockForm* FAppIndexDockForm = nullptr;
};

}  // namespace Lumetra::Designer
