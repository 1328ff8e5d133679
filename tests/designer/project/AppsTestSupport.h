// What the tests of the open apps share: the program's configuration and localisation module,
// a dock site standing for the main window's, the open-apps module on it, scripted dialogs,
// and project files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockSite.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "shared/I18nModule.h"
#include "shared/ProgramConfig.h"
#include "shared/ProjectFile.h"
#include "support/TestSupport.h"

namespace Lumetra::Designer::Tests {

class TAppsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::ProgramConfig = new Shared::TProgramConfig();
    Shared::I18nModule = new Shared::TI18nModule();
    Site = std::make_unique<TDockSite>();
    Site->resize(800, 600);
    Apps = std::make_unique<TAppsModule>(Site.get());
    Apps->OnRecentFilesChanged = [this] { ++RecentFilesChanges; };
    Dir = QDir::cleanPath(Lumetra::Tests::NewTempDir(QStringLiteral("apps")));
  }
  void TearDown() override {
    Apps.reset();
    Site.reset();
    delete Shared::I18nModule;
    Shared::I18nModule = nullptr;
    delete Shared::ProgramConfig;
    Shared::ProgramConfig = nullptr;
  }

  QStringList Recents() const { return Shared::ProgramConfig->RecentFiles->RecentOpenedFiles; }

  // A project file at `RelativePath` below the private folder holding `Data` (paths relative
  // to it); its full path.
  QString WriteProject(const QString& RelativePath, const Shared::TProjectFileData& Data) {
    const QString path = Dir + QLatin1Char('/') + RelativePath;
    QDir().mkpath(QFileInfo(path).path());
    Shared::TProjectFile codec;
    EXPECT_TRUE(codec.SaveToFile(Data, path)) << codec.ErrorText().toStdString();
    return path;
  }
  // A project named `Name` whose start page is app/index.html beside it.
  QString WriteNamedProject(const QString& RelativePath, const QString& Name) {
    Shared::TProjectFileData data;
    data.ID = Shared::TProjectFileData::NewAppID();
    data.AppName = Name;
    data.IndexHtmlFilePath =
        QFileInfo(Dir + QLatin1Char('/') + RelativePath).path() + QStringLiteral("/app/index.html");
    return WriteProject(RelativePath, data);
  }

  // A changed option, as the options form stores it.
  static void EditOption(TAppModule& App) {
    Shared::TProjectFileData data = App.Data();
    data.Comments += QStringLiteral(" (edited)");
    App.SetData(data);
  }

  std::unique_ptr<TDockSite> Site;
  std::unique_ptr<TAppsModule> Apps;
  TScriptedMessageDlg Questions;
  TScriptedFileDialogs FileDialogs;
  QString Dir;
  int RecentFilesChanges = 0;
};

}  // namespace Lumetra::Designer::Tests
