// One open app: its defaults, its project file read and written back, Save as into another
// folder, the question when a modified app closes, option edits, values that cannot be written
// and project files that cannot be opened.
#include <QCoreApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QRegularExpression>

#include "browser/BrowserForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppsTestSupport.h"
#include "shared/FullProjectData.h"

using namespace Lumetra::Designer;
namespace Platform = Lumetra::Platform;
namespace Browser = Lumetra::Browser;
using Lumetra::Designer::Tests::TAppsTest;
using Lumetra::Shared::TMsgDlgBtn;
using Lumetra::Shared::TMsgDlgButtons;
using Lumetra::Shared::TProjectFile;
using Lumetra::Shared::TProjectFileData;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::SourceDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Extends the shared app test fixture with helpers that build project files inside the private
// folder Dir.
class AppModuleTest : public TAppsTest {
 protected:
  // The sample project with its app folder copied into the private folder; the project's path.
  QString CopySample() {
    // cleanPath folds the ".." so that the prefix length used below is exact.
    const QString from = QDir::cleanPath(SourceDir() + QStringLiteral("../samples/HelloLumetra"));
    const QString to = Dir + QStringLiteral("/Hello");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      // The target keeps the file's path below the sample folder, e.g. from/site/index.html
      // becomes Dir/Hello/site/index.html. QFile::copy neither creates folders nor overwrites, so
      // each folder is made first.
      const QString target = to + file.mid(from.size());
      QDir().mkpath(QFileInfo(target).path());
      EXPECT_TRUE(QFile::copy(file, target)) << file.toStdString();
    }
    return to + QStringLiteral("/HelloLumetra.kvo");
  }

  // A project in which every value differs from its default, each stored as a read gives it
  // back: the password without blanks around it, and the browser arguments empty (a value of
  // their own, not the default).
  QString WriteFullProject(const QString& RelativePath) {
    TProjectFileData d = Lumetra::Tests::FullProjectData();
    d.ID = TProjectFileData::NewAppID();
    // The start page lies in a site folder beside the project file, e.g. "full/Full.kvo" gives
    // Dir/full/site/start.html.
    d.IndexHtmlFilePath = QFileInfo(Dir + QLatin1Char('/') + RelativePath).path() +
                          QStringLiteral("/site/start.html");
    d.Password = d.Password.trimmed();
    d.WebviewArguments = QString();
    return WriteProject(RelativePath, d);
  }

  // The names of the elements directly inside `App` of a project document.
  static QStringList AppElements(const QString& Xml) {
    QStringList names;
    // The match must sit at a line start, with exactly four spaces before the tag name. Deeper
    // lines have a fifth space, and closing tags have a slash that \w cannot match, so only the
    // direct children of App are collected.
    static const QRegularExpression element(QStringLiteral("^    <(\\w+)"),
                                            QRegularExpression::MultilineOption);
    for (auto it = element.globalMatch(Xml); it.hasNext();) names << it.next().captured(1);
    return names;
  }

  static QByteArray WithoutCopyright(QByteArray Bytes) {
    // The match also takes the whitespace before the line, including the previous line break, so
    // the sample's notice drops out entirely and its year cannot decide the comparison.
    static const QRegularExpression line(QStringLiteral("\\s*<Copyright>[^\\n]*\\n"));
    return QString::fromUtf8(Bytes).remove(line).toUtf8();
  }
};

TEST_F(AppModuleTest, NewAppHasTheDefaultsAndAFreshIdentity) {
  const QString index = Dir + QStringLiteral("/site/index.html");
  TAppModule* first = Apps->CreateApp(index);
  TAppModule* second = Apps->CreateApp(index);

  // An identity is an upper-case GUID in braces, and two new apps never share one.
  static const QRegularExpression guid(
      QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
  EXPECT_TRUE(guid.match(first->ID()).hasMatch()) << first->ID().toStdString();
  EXPECT_NE(first->ID(), second->ID());

  TProjectFileData expected;
  expected.ID = first->ID();
  expected.IndexHtmlFilePath = index;
  // Apart from the identity and the start page, a new app's data equals a default-built
  // TProjectFileData and is not marked modified.
  EXPECT_TRUE(first->Data() == expected);
  EXPECT_FALSE(first->IsModified());
  EXPECT_TRUE(first->FilePath().isEmpty());
  // New apps are numbered by how many were created, so the second is "New App 2".
  EXPECT_EQ(second->AppName(), QStringLiteral("New App 2"));

  // Without a file, the start page is written in full; nothing else but the identity.
  const QString xml = first->GetXml();
  EXPECT_EQ(AppElements(xml), (QStringList{"ID", "IndexHtml", "Generator"}));
  // With no project file to be relative to, the start page is written as its full path with
  // backslashes.
  EXPECT_TRUE(xml.contains(QStringLiteral("<IndexHtml>") + QString(index).replace('/', '\\') +
                           QStringLiteral("</IndexHtml>")));
}

TEST_F(AppModuleTest, AnUnchangedProjectIsWrittenBackByteForByte) {
  struct TCase {
    const char* Name;
    QString FilePath;
    bool SameYear;  // false: the file's rights notice may carry another year
  };
  const TCase cases[] = {
      {"sample", CopySample(), false},
      {"every value set", WriteFullProject(QStringLiteral("full/Full.kvo")), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The original bytes are read before the app opens, so anything the open or the save writes
    // shows up in the comparison.
    const QByteArray original = ReadFileBytes(c.FilePath);
    TAppModule* app = Apps->OpenApp(c.FilePath);
    EXPECT_FALSE(app->IsModified());
    ASSERT_TRUE(app->Save());
    const QByteArray written = ReadFileBytes(c.FilePath);
    if (c.SameYear)
      EXPECT_EQ(written, original);
    else
      EXPECT_EQ(WithoutCopyright(written), WithoutCopyright(original));
    // Apart from its first three bytes, the written file is exactly GetXml as UTF-8, so GetXml
    // yields the same document that Save writes.
    EXPECT_EQ(written.mid(3), app->GetXml().toUtf8());
  }
  // Saving an app that already has a file shows no file dialog and asks no question.
  EXPECT_TRUE(FileDialogs.Asked.empty());
  EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(AppModuleTest, SaveAsIntoAnotherFolderRebasesTheStartPageAndTheIcon) {
  struct TCase {
    QString StoredIcon;
    QString ExpectedIcon;  // as stored after the move
  };
  // Each stored relative icon path is rebased from the old file's folder to the new one's. For
  // example, icons/app.ico beside Dir/a0/p.kvo is reached from Dir/b0/c as ../../a0/icons/app.ico,
  // and ../shared from Dir/a1 becomes ../../shared from Dir/b1/c.
  const TCase cases[] = {
      {"icons/app.ico", "../../a0/icons/app.ico"},
      {"../shared/app.ico", "../../shared/app.ico"},
      {"C:/Icons/app.ico", "C:/Icons/app.ico"},  // another drive: kept as it stands
      {"", ""},
  };
  int i = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.StoredIcon.toStdString());
    TProjectFileData data;
    data.ID = TProjectFileData::NewAppID();
    data.AppName = QStringLiteral("Moved %1").arg(i);
    data.IndexHtmlFilePath = Dir + QStringLiteral("/a%1/app/index.html").arg(i);
    data.IcoPath = c.StoredIcon;
    const QString oldPath = WriteProject(QStringLiteral("a%1/p.kvo").arg(i), data);
    TAppModule* app = Apps->OpenApp(oldPath);
    const QString newPath = Dir + QStringLiteral("/b%1/c/q.kvo").arg(i);
    QDir().mkpath(QFileInfo(newPath).path());
    // The change counter is read first, so that exactly one recent-files change per Save as can be
    // checked.
    const int changes = RecentFilesChanges;
    FileDialogs.Answer = newPath;

    app->SaveAs();

    const Platform::TFileDialogOptions& asked = FileDialogs.Asked.back();
    EXPECT_EQ(FileDialogs.AskedKinds.back(), Platform::TFileDialogKind::Save);
    EXPECT_EQ(asked.Title, QStringLiteral("Save app"));
    EXPECT_EQ(asked.OkButtonText, QStringLiteral("Save app"));
    EXPECT_EQ(asked.DefaultExtension, QStringLiteral("kvo"));
    EXPECT_EQ(asked.FileName, data.AppName);
    // The dialog opens in the start page's folder, with the app's name as its file name.
    EXPECT_EQ(asked.Folder, Dir + QStringLiteral("/a%1/app").arg(i));
    EXPECT_EQ(asked.FileTypes,
              (QList<Platform::TFileType>{{QStringLiteral("App files"), QStringLiteral("*.kvo")}}));
    EXPECT_TRUE(asked.OverwritePrompt);

    EXPECT_EQ(app->FilePath(), newPath);
    EXPECT_EQ(app->Data().IcoPath, c.ExpectedIcon);
    // Resolved against their own project files, the old and the new icon path reach the same file.
    EXPECT_EQ(TProjectFile::ResolveIcoPath(app->Data().IcoPath, newPath),
              TProjectFile::ResolveIcoPath(c.StoredIcon, oldPath));
    const QString xml = QString::fromUtf8(ReadFileBytes(newPath));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<IndexHtml>..\\..\\a%1\\app\\index.html</IndexHtml>").arg(i)));
    EXPECT_FALSE(app->IsModified());
    // In the recent files the new path replaces the old one, in a single change.
    EXPECT_TRUE(Recents().contains(newPath));
    EXPECT_FALSE(Recents().contains(oldPath));
    EXPECT_EQ(RecentFilesChanges, changes + 1);
    ++i;
  }

  // A cancelled dialog changes nothing.
  TAppModule* app = Apps->AppsList().first();
  const QString before = app->FilePath();
  FileDialogs.Answer.reset();
  app->SaveAs();
  EXPECT_EQ(app->FilePath(), before);
}

TEST_F(AppModuleTest, ClosingAModifiedAppAsksWhetherToSaveIt) {
  struct TCase {
    const char* Name;
    bool WithFile;
    bool Modified;
    TMsgDlgBtn Answer;
    std::optional<QString> SaveTo;  // the save dialog's answer, relative to the private folder
    bool Closes;
    bool FileWritten;    // the app's own file has the edit
    bool SaveToWritten;  // the file chosen in the dialog has it
  };
  // Yes saves to the app's own file, or asks for one when there is none. No closes without saving.
  // Cancel, an unanswered box or a cancelled save dialog keep the app open.
  const TCase cases[] = {
      {"unmodified", true, false, TMsgDlgBtn::None, {}, true, false, false},
      {"cancel, with a file", true, true, TMsgDlgBtn::Cancel, {}, false, false, false},
      {"cancel, without a file", false, true, TMsgDlgBtn::Cancel, {}, false, false, false},
      {"closed box", true, true, TMsgDlgBtn::None, {}, false, false, false},
      {"no, with a file", true, true, TMsgDlgBtn::No, {}, true, false, false},
      {"no, without a file", false, true, TMsgDlgBtn::No, {}, true, false, false},
      {"yes, with a file", true, true, TMsgDlgBtn::Yes, {}, true, true, false},
      {"yes, without a file", false, true, TMsgDlgBtn::Yes, "chosen.kvo", true, false, true},
      {"yes, without a file, dialog cancelled", false, true, TMsgDlgBtn::Yes, std::nullopt, false,
       false, false},
  };
  int i = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case gets a folder of its own, q0, q1 and so on. Because i is raised here, the first
    // case's app is called "Query 1".
    const QString folder = QStringLiteral("q%1").arg(i++);
    QDir().mkpath(Dir + QLatin1Char('/') + folder);
    const QString ownFile = c.WithFile ? WriteNamedProject(folder + QStringLiteral("/p.kvo"),
                                                           QStringLiteral("Query %1").arg(i))
                                       : QString();
    TAppModule* app =
        c.WithFile
            ? Apps->OpenApp(ownFile)
            : Apps->CreateApp(Dir + QLatin1Char('/') + folder + QStringLiteral("/index.html"));
    const QString name = app->AppName();
    // The edit leaves "(edited)" in the comments, which is what the later checks look for in the
    // written files.
    if (c.Modified) EditOption(*app);
    const QStringList recents = Recents();
    Questions.Asked.clear();
    Questions.Answers.clear();
    // With no answer queued the question gets no button, which is the "closed box" case.
    if (c.Answer != TMsgDlgBtn::None) Questions.Answers = {c.Answer};
    const QString saveTo =
        c.SaveTo ? Dir + QLatin1Char('/') + folder + QLatin1Char('/') + *c.SaveTo : QString();
    // A single dialog answer is queued: the chosen path, or nullopt for a cancelled dialog.
    FileDialogs.Answers = {c.SaveTo ? std::optional<QString>(saveTo) : std::nullopt};
    FileDialogs.Asked.clear();

    app->Close();

    // The app closed exactly when no app is left open.
    EXPECT_EQ(Apps->AppsCount() == 0, c.Closes);
    if (c.Modified) {
      ASSERT_EQ(Questions.Asked.size(), 1u);
      EXPECT_EQ(
          Questions.Asked[0].Text,
          QStringLiteral("The %1 app is modified. Do you want to save the changes?").arg(name));
      EXPECT_EQ(Questions.Asked[0].Buttons,
                TMsgDlgButtons(TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel));
      // The question defaults to Cancel and carries a warning icon.
      EXPECT_EQ(Questions.Asked[0].DefaultButton, TMsgDlgBtn::Cancel);
      EXPECT_EQ(Questions.Asked[0].Icon, QMessageBox::Warning);
    } else {
      EXPECT_TRUE(Questions.Asked.empty());
    }
    if (c.WithFile) {
      EXPECT_EQ(ReadFileBytes(ownFile).contains("(edited)"), c.FileWritten);
    }
    // Only a Yes for an app without a file asks where to save. The name offered is the app's, and
    // no folder is suggested.
    if (c.Answer == TMsgDlgBtn::Yes && !c.WithFile) {
      ASSERT_EQ(FileDialogs.Asked.size(), 1u);
      EXPECT_EQ(FileDialogs.Asked[0].FileName, name);
      EXPECT_TRUE(FileDialogs.Asked[0].Folder.isEmpty());
    }
    if (c.SaveTo) {
      EXPECT_EQ(QFileInfo::exists(saveTo), c.SaveToWritten);
      if (c.SaveToWritten) {
        TProjectFileData read;
        TProjectFile codec;
        ASSERT_TRUE(codec.LoadFromFile(saveTo, read));
        EXPECT_EQ(read.AppName, name);
        EXPECT_TRUE(read.Comments.contains("(edited)"));
      }
    }
    // The file chosen while closing is no file of the app's: the recent files stay.
    EXPECT_EQ(Recents(), recents);
    // Apps that stayed open are unmarked and closed, so that every case starts with no app open.
    if (!c.Closes) {
      EXPECT_TRUE(app->FilePath() == ownFile);
      app->SetIsModified(false);
      app->Close();
    }
    ASSERT_EQ(Apps->AppsCount(), 0);
  }
}

TEST_F(AppModuleTest, AnOptionEditMarksTheAppModified) {
  TAppModule* app = Apps->OpenApp(CopySample());
  const QString id = app->ID();
  TProjectFileData data = app->Data();

  // Setting data equal to the current data, or data that differs only in its identity, neither
  // marks the app modified nor changes its ID.
  app->SetData(data);
  EXPECT_FALSE(app->IsModified());
  data.ID = TProjectFileData::NewAppID();
  app->SetData(data);
  EXPECT_FALSE(app->IsModified()) << "the identity is no option";
  EXPECT_EQ(app->ID(), id);

  // Each edit changes a single option. Clearing the browser arguments counts as a change because
  // their empty value differs from the default.
  const std::function<void(TProjectFileData&)> edits[] = {
      [](TProjectFileData& d) { d.Password = QStringLiteral("secret"); },
      [](TProjectFileData& d) { d.MaxWidth = 1024; },
      [](TProjectFileData& d) { d.AllowZoom = true; },
      [](TProjectFileData& d) { d.WebviewArguments.clear(); },
  };
  for (const auto& edit : edits) {
    TProjectFileData edited = app->Data();
    edit(edited);
    app->SetData(edited);
    EXPECT_TRUE(app->IsModified());
    EXPECT_TRUE(app->Data() == edited);
    // Saving clears the mark, so that each edit is checked on its own.
    app->Save();
    EXPECT_FALSE(app->IsModified());
  }

  // A new name shows on the panels at once.
  data = app->Data();
  data.AppName = QStringLiteral("Renamed");
  // SetData renames the app's panel and the host's Index and Options panels at once.
  app->SetData(data);
  EXPECT_EQ(app->DockPanel()->Caption(), QStringLiteral("Renamed"));
  EXPECT_EQ(app->DockForm()->AppIndexDockPanel()->Caption(), QStringLiteral("Renamed Index"));
  EXPECT_EQ(app->DockForm()->AppOptionsDockPanel()->Caption(), QStringLiteral("Renamed Options"));
}

TEST_F(AppModuleTest, AScriptThatCannotBeWrittenLeavesTheFileAndTheModifiedMark) {
  const QString path = CopySample();
  TAppModule* app = Apps->OpenApp(path);
  const QByteArray before = ReadFileBytes(path);
  for (const bool modified : {true, false}) {
    SCOPED_TRACE(modified ? "modified" : "not modified");
    TProjectFileData data = app->Data();
    // A script holding "]]>" makes both Save and GetXml throw a TAppFileError that names it.
    data.WebviewJavascript = QStringLiteral("let s = \"]]>\";");
    app->SetData(data);
    // The mark is set after SetData, so both states are tested. A failed save keeps whichever
    // state it had, leaves the file's bytes untouched and removes its wait cursor.
    app->SetIsModified(modified);
    try {
      app->Save();
      ADD_FAILURE() << "saved";
    } catch (const TAppFileError& Error) {
      EXPECT_TRUE(Error.Message().contains(QStringLiteral("]]>"))) << Error.what();
    }
    EXPECT_THROW(app->GetXml(), TAppFileError);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(app->IsModified(), modified);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone again";
  }

  // Closing it and saving: the error is shown and the app stays open with its changes.
  app->SetIsModified(true);
  // Yes answers the save question, and OK closes the error box that follows.
  Questions.Answers = {TMsgDlgBtn::Yes, TMsgDlgBtn::OK};
  app->Close();
  // The second question is the critical error box carrying "]]>", and the app stays open,
  // modified, with its file untouched.
  ASSERT_EQ(Questions.Asked.size(), 2u);
  EXPECT_EQ(Questions.Asked[1].Icon, QMessageBox::Critical);
  EXPECT_TRUE(Questions.Asked[1].Text.contains(QStringLiteral("]]>")));
  EXPECT_EQ(Apps->AppsCount(), 1);
  EXPECT_TRUE(app->IsModified());
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(AppModuleTest, RenamingMovesTheProjectFileWithinItsFolder) {
  const QString path = WriteNamedProject(QStringLiteral("r/Old.kvo"), QStringLiteral("Renamed"));
  TAppModule* app = Apps->OpenApp(path);
  EditOption(*app);
  // RenameApp writes the pending edit into the file under the new name, removes the old file and
  // clears the mark. AppName keeps the name stored in the data.
  app->RenameApp(QStringLiteral("New Name"));
  const QString moved = Dir + QStringLiteral("/r/New Name.kvo");
  EXPECT_EQ(app->FilePath(), moved);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(ReadFileBytes(moved).contains("(edited)"));
  EXPECT_FALSE(app->IsModified());
  EXPECT_EQ(app->AppName(), QStringLiteral("Renamed"));

  // A name is a file name, never a way into another folder.
  for (const char* name : {"../Elsewhere", "sub/Name", "..", ""}) {
    SCOPED_TRACE(name);
    // Names with a separator, "..", or an empty name throw and leave the file where it was.
    EXPECT_THROW(app->RenameApp(QString::fromUtf8(name)), TAppFileError);
    EXPECT_EQ(app->FilePath(), moved);
    EXPECT_TRUE(QFileInfo::exists(moved));
  }
  // "../Elsewhere" would have landed directly in Dir, so an empty Dir shows that no rename escaped
  // its folder.
  EXPECT_EQ(QDir(Dir).entryList(QDir::Files), QStringList());
}

TEST_F(AppModuleTest, AProjectFileThatHoldsNoAppIsReportedAndNotOpened) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    const char* Reason;
  };
  // A document without an App element is reported with the quoted element name.
  const TCase cases[] = {
      {"not well-formed", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Lumetra><App><ID>x</App>",
       "not well-formed"},
      {"empty", "", "not well-formed"},
      {"no App element", "<Lumetra><Application><Name>x</Name></Application></Lumetra>", "\"App\""},
  };
  int i = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = Dir + QStringLiteral("/broken%1.kvo").arg(i++);
    WriteFileBytes(path, c.Bytes);
    try {
      Apps->OpenApp(path);
      ADD_FAILURE() << "opened";
    } catch (const TAppFileError& Error) {
      EXPECT_TRUE(Error.Message().contains(path)) << Error.what();
      EXPECT_TRUE(Error.Message().contains(QLatin1String(c.Reason))) << Error.what();
    }
    // A failed open leaves no app open and no current app, leaves the file's bytes as they were,
    // and adds nothing to the recent files.
    EXPECT_EQ(Apps->AppsCount(), 0);
    EXPECT_EQ(Apps->CurrentApp(), nullptr);
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
  }
  EXPECT_TRUE(Recents().isEmpty());
  EXPECT_EQ(RecentFilesChanges, 0);
  // Nothing was left open: the next new app is the first again.
  EXPECT_EQ(Apps->CreateApp(Dir + QStringLiteral("/index.html"))->AppName(),
            QStringLiteral("New App 1"));
  // The panels made for the files that failed are gone once the event loop has run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Site->Panels().size(), 1);
}

TEST_F(AppModuleTest, AFileThatCannotBeReadClosesTheNewAppAgain) {
  // A file of the system that exists but whose reading fails.
  const QString path = QStringLiteral("/proc/self/mem");
  QFile probe(path);
  // The test runs only where the file opens but reading it sets an error. The comma operator reads
  // everything first and then tests the error.
  if (!probe.open(QIODevice::ReadOnly) || (probe.readAll(), probe.error() == QFile::NoError))
    GTEST_SKIP() << "no unreadable file on this system";
  try {
    Apps->OpenApp(path);
    ADD_FAILURE() << "opened";
  } catch (const TAppFileError& Error) {
    EXPECT_TRUE(Error.Message().contains(path)) << Error.what();
  }
  // The app made for the file is closed again, and the path never reaches the recent files.
  EXPECT_EQ(Apps->AppsCount(), 0);
  EXPECT_EQ(Apps->CurrentApp(), nullptr);
  EXPECT_TRUE(Recents().isEmpty());
}

TEST_F(AppModuleTest, TheOpenedAppShowsItsNameAndStartsItsPreview) {
  struct TCase {
    const char* Name;
    std::function<TAppModule*()> Open;
    QString Folder;
    QString Page;
    bool Allowed;  // the three Allow flags
  };
  const TCase cases[] = {
      {"opened", [&] { return Apps->OpenApp(WriteFullProject(QStringLiteral("p/Full.kvo"))); },
       Dir + QStringLiteral("/p/site/"), "file:///start.html", true},
      {"new", [&] { return Apps->CreateApp(Dir + QStringLiteral("/n/web/main.html")); },
       Dir + QStringLiteral("/n/web/"), "file:///main.html", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppModule* app = c.Open();
    EXPECT_EQ(Apps->CurrentApp(), app);
    EXPECT_EQ(app->DockPanel()->Caption(), app->AppName());
    EXPECT_TRUE(app->DockPanel()->IsShowing());
    EXPECT_EQ(app->DockForm()->AppIndexDockPanel()->Caption(), app->AppName() + " Index");
    EXPECT_EQ(app->DockForm()->AppOptionsDockPanel()->Caption(), app->AppName() + " Options");
    Browser::TBrowserForm* browser = app->AppIndexDockForm()->BrowserForm();
    ASSERT_NE(browser, nullptr);
    // The preview serves the app's own folder and handles its requests.
    EXPECT_EQ(browser->AppDirPath(), c.Folder);
    EXPECT_TRUE(browser->HandleRequests());
    EXPECT_EQ(browser->AllowDebug(), c.Allowed);
    EXPECT_EQ(browser->AllowZoom(), c.Allowed);
    EXPECT_EQ(browser->AllowContextMenu(), c.Allowed);
    EXPECT_EQ(browser->StartPageURL(), c.Page);
    // Home opens the app's index page, read after the preview was made.
    EXPECT_FALSE(app->IndexHtmlFilePath().isEmpty());
    // Home uses the index page path that the app reports.
    EXPECT_EQ(app->AppIndexDockForm()->HomePage(), app->IndexHtmlFilePath());
    // The host form refers back to the app module that owns it.
    EXPECT_EQ(app->DockForm()->AppModuleRef(), app);
  }
}

}  // namespace
