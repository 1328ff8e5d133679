// A later start's command line, handed to the running designer: the main window opens the
// first entry whatever its extension, opens nothing for an empty list, and shows the open's
// error for an entry that names no file, naming it as written.
#include <gtest/gtest.h>

#include <QFile>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/main/MainForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "shared/ProjectFile.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Tests::NewTempDir;

namespace {

TEST(MainFormCmdLineReceived, TheFirstEntryOpensWhateverItsExtension) {
  Tests::TScriptedMessageDlg boxes;
  TMainForm form;
  form.show();
  Tests::SettleLayout();
  ASSERT_NE(AppsModule, nullptr);

  const QString folder = NewTempDir(QStringLiteral("apps"));
  Lumetra::Shared::TProjectFileData data;
  data.ID = Lumetra::Shared::TProjectFileData::NewAppID();
  data.AppName = QStringLiteral("Notes");
  data.IndexHtmlFilePath = folder + QStringLiteral("index.html");
  const QString project = folder + QStringLiteral("Notes.txt");
  Lumetra::Shared::TProjectFile codec;
  ASSERT_TRUE(codec.SaveToFile(data, project)) << codec.ErrorText().toStdString();

  form.JvAppInstancesCmdLineReceived({});
  EXPECT_EQ(AppsModule->AppsCount(), 0);

  form.JvAppInstancesCmdLineReceived({project, folder + QStringLiteral("Other.kvo")});
  ASSERT_EQ(AppsModule->AppsCount(), 1);
  EXPECT_EQ(AppsModule->AppsList().first()->FilePath(), project);
  EXPECT_TRUE(boxes.Asked.empty());

  const QString missing = folder + QStringLiteral("Missing.kvo");
  form.JvAppInstancesCmdLineReceived({missing});
  EXPECT_EQ(AppsModule->AppsCount(), 1);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Text, QStringLiteral("Sorry, the %1 file do not exists.").arg(missing));
}

// A file's name is no markup: the box names it as it is written, with no formatting and no link.
TEST(MainFormCmdLineReceived, TheErrorNamesTheFileAsWritten) {
  Tests::TScriptedMessageDlg boxes;
  TMainForm form;
  form.show();
  Tests::SettleLayout();
  const QString missing =
      NewTempDir(QStringLiteral("apps")) +
      QStringLiteral("<b>Notes</b><a href='mailto:x'>click here to fix</a>.kvo");
  form.JvAppInstancesCmdLineReceived({missing});
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Format, Qt::PlainText);
  EXPECT_EQ(boxes.Asked[0].Read.toStdString(),
            QStringLiteral("Sorry, the %1 file do not exists.").arg(missing).toStdString());
}

}  // namespace
