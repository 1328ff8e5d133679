// The options of one app: every control loaded from the project and stored back, the size
// presets, the outputs, the masks, the name, the field lengths, the icon path, the themes, the
// signing tool choice, the installer page, the script editor, the window test, F1, the notice,
// and the options surviving a save and a reopen of the project.
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

#include "designer/docking/DockPanel.h"
#include "designer/forms/WindowTestForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsTestSupport.h"
#include "designer/widgets/ColorButton.h"
#include "platform/styles/StyleManager.h"
#include "shared/ActivityIndicator.h"
#include "shared/AppSettingsFile.h"
#include "shared/FullProjectData.h"
#include "support/EventLoopWait.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::TAppsTest;
using Lumetra::Shared::TModalResult;
using Lumetra::Shared::TProjectFileData;
using Lumetra::Tests::WaitUntil;

namespace {

// Builds on TAppsTest, whose Site, Dir, Apps, FileDialogs and WriteProject every test here uses;
// App holds the module under test and is replaced each time a project is opened or created.
class AppOptionsDockFormTest : public TAppsTest {
 protected:
  void SetUp() override {
    TAppsTest::SetUp();
    // Site is shown first so that the dock panels and the options form inside it can become
    // visible; a child widget counts as visible only when its ancestors are shown, and ShowOptions
    // waits on exactly that.
    Site->show();
  }
  void TearDown() override {
    // The window test case installs a modal runner whose lambda captures loop locals by reference;
    // clearing it here keeps a later test from calling into locals that no longer exist.
    Lumetra::Shared::TForm::SetModalRunner({});
    TAppsTest::TearDown();
  }

  // A project in which every value differs from its default and reads back as written: the
  // start page and the icon beside the project, a theme and a signing tool that exist.
  TProjectFileData FullData(const QString& RelativePath) {
    // Starts from the shared full data set and overrides only what would otherwise not come back
    // equal after a load and a store.
    TProjectFileData d = Lumetra::Tests::FullProjectData();
    d.ID = TProjectFileData::NewAppID();
    d.IndexHtmlFilePath = ProjectFolder(RelativePath) + QStringLiteral("/site/start.html");
    // Trimmed so that blanks around the shared password cannot make the value stored from the
    // field differ from this one.
    d.Password = d.Password.trimmed();
    // Two arguments on two lines, so the plain text edit's line break is part of the round trip.
    d.WebviewArguments = QStringLiteral("--lang=de\n--disable-gpu");
    // Linen must be one of the listed styles, or nothing would be selected and storing would give
    // another theme back.
    d.Theme = QStringLiteral("Linen");
    d.OutputWin64 = true;
    // 1000 x 700 matches no radio, so Custom size is checked and both spin boxes stay editable.
    d.Width = 1000;  // no preset
    d.Height = 700;
    // An entry is a name and a command joined by the pilcrow; the list shows and selects by the
    // name alone, here Release key.
    Lumetra::Shared::ProgramConfig->SigningTools->SigningTools = {
        QStringLiteral("Release key\u00B6sign %EXE%")};
    return d;
  }
  QString ProjectFolder(const QString& RelativePath) const {
    // QFileInfo::path drops the file name, so "p/Full.kvo" gives Dir + "/p", the folder that
    // relative icon paths are resolved against.
    return QFileInfo(Dir + QLatin1Char('/') + RelativePath).path();
  }

  // Opens the project `Data` written at `RelativePath` and shows its Options panel, which
  // fills the options; the options form.
  TAppOptionsDockForm& OpenOptions(const TProjectFileData& Data,
                                   const QString& RelativePath = QStringLiteral("p/App.kvo")) {
    // Writes Data as a project file and opens it; each call replaces App with the newly opened
    // module.
    App = Apps->OpenApp(WriteProject(RelativePath, Data));
    EXPECT_NE(App, nullptr);
    return ShowOptions();
  }
  TAppOptionsDockForm& ShowOptions() {
    // Showing the panel is what fills the form the first time; the wait is needed because the form
    // becomes visible only once the show has gone through.
    App->DockForm()->AppOptionsDockPanel()->ShowPanel();
    TAppOptionsDockForm& form = *App->AppOptionsDockForm();
    EXPECT_TRUE(WaitUntil([&] { return form.isVisible(); }));
    return form;
  }
  static void SelectPage(TAppOptionsDockForm& Form, int Page) {
    // Selecting a top-level item switches PageControl to the same index; pages count from 0 in the
    // order of the tree's captions.
    Form.TreeView->setCurrentItem(Form.TreeView->topLevelItem(Page));
  }
  static QStringList Items(const QListWidget& List) {
    QStringList items;
    // Every item's text, in list order.
    for (int i = 0; i < List.count(); ++i) items << List.item(i)->text();
    return items;
  }
  static QStringList Selected(const QListWidget& List) {
    QStringList items;
    // Only the selected items' texts; the tests compare these with lists of at most one entry.
    for (const QListWidgetItem* item : List.selectedItems()) items << item->text();
    return items;
  }
  // Stores the options and gives the app's model.
  TProjectFileData Stored(TAppOptionsDockForm& Form) {
    // The controls are written into the app's model first, so the copy returned is what the form
    // stores; storing also marks the app modified.
    Form.SaveOptionsToApp();
    return App->Data();
  }

  // Set by OpenOptions or directly by a test; ShowOptions and Stored both act on it.
  TAppModule* App = nullptr;
};

TEST_F(AppOptionsDockFormTest, EveryControlShowsItsValueAndStoresItBackUnchanged) {
  // FullData also registers the signing tool in the program config, so it has to run before the
  // project is opened and the list is filled.
  const TProjectFileData data = FullData(QStringLiteral("p/Full.kvo"));
  TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("p/Full.kvo"));
  const QString folder = ProjectFolder(QStringLiteral("p/Full.kvo"));

  // The icon field shows the stored path joined to the project's folder, not the path as the model
  // holds it.
  EXPECT_EQ(form.AppIconEdit->text(), folder + QStringLiteral("/icons/app.ico"));
  EXPECT_EQ(form.AppIndexEdit->text(), data.IndexHtmlFilePath);
  EXPECT_EQ(form.AppNameEdit->text(), data.AppName);
  EXPECT_EQ(form.AppCommentsEdit->text(), data.Comments);
  EXPECT_EQ(form.AppTopEdit->value(), -10);
  EXPECT_EQ(form.AppWindowBorderComboBox->currentIndex(), 0);
  EXPECT_EQ(Selected(*form.AppThemesListBox), QStringList{"Linen"});
  EXPECT_EQ(Selected(*form.SigningToolsListBox), QStringList{"Release key"});
  // The stored masks string is split into one list item per mask.
  EXPECT_EQ(Items(*form.ExcludeMasksListBox), (QStringList{"*.map", "*.psd"}));
  EXPECT_EQ(form.InstallFormColorButton->Value(), 0xFF0000);
  EXPECT_EQ(form.JavascriptEditor->text(), data.WebviewJavascript);
  EXPECT_EQ(form.ArgumentsEdit->toPlainText(), data.WebviewArguments);
  EXPECT_EQ(form.RequiredPasswordEdit->text(), data.Password);
  // Filling the controls on the first show must not mark the app modified.
  EXPECT_FALSE(App->IsModified());

  // Nothing changed: the model comes back whole, yet the store marks the app modified.
  EXPECT_EQ(Stored(form), App->Data());
  TProjectFileData expected = data;
  // The ID compared is the app's own, so only the other fields are held to the data as written.
  expected.ID = App->ID();
  EXPECT_EQ(App->Data(), expected);
  EXPECT_TRUE(App->IsModified());

  // And the defaults of a new app's file come back as they were too.
  TProjectFileData defaults;
  // A fresh ID and a start page; every other field keeps the defaults of TProjectFileData.
  defaults.ID = TProjectFileData::NewAppID();
  defaults.IndexHtmlFilePath = Dir + QStringLiteral("/d/index.html");
  TAppOptionsDockForm& plain = OpenOptions(defaults, QStringLiteral("d/Defaults.kvo"));
  // With an empty IcoPath the icon field stays empty instead of showing the bare project folder.
  EXPECT_EQ(plain.AppIconEdit->text(), QString());
  // The whole model, ID included, must equal defaults, so opening kept the written ID and storing
  // added nothing.
  EXPECT_EQ(Stored(plain), defaults);
}

TEST_F(AppOptionsDockFormTest, EachControlStoresItsOwnValue) {
  using F = TAppOptionsDockForm;
  using D = TProjectFileData;
  // Name labels the trace, Edit changes one control of the form, Expect makes the same change in a
  // copy of the model, so exactly one field may differ.
  struct TCase {
    const char* Name;
    std::function<void(F&)> Edit;
    std::function<void(D&)> Expect;
  };
  // Each helper takes a pointer to the form's widget member and one to the model's field and
  // returns the matching edit and expectation; text writes "edited" into both.
  const auto text = [](QLineEdit* const F::*Edit, QString D::*Value) {
    return std::pair{std::function<void(F&)>([Edit](F& f) { (f.*Edit)->setText("edited"); }),
                     std::function<void(D&)>([Value](D& d) { d.*Value = "edited"; })};
  };
  // Every spin box is set to -30 and the field is expected to hold -30 as well.
  const auto number = [](QSpinBox* const F::*Edit, int D::*Value) {
    return std::pair{std::function<void(F&)>([Edit](F& f) { (f.*Edit)->setValue(-30); }),
                     std::function<void(D&)>([Value](D& d) { d.*Value = -30; })};
  };
  // toggle inverts whatever was loaded and the expectation inverts the same field, so the case
  // holds whether the default is on or off.
  const auto flag = [](QCheckBox* const F::*Box, bool D::*Value) {
    return std::pair{std::function<void(F&)>([Box](F& f) { (f.*Box)->toggle(); }),
                     std::function<void(D&)>([Value](D& d) { d.*Value = !(d.*Value); })};
  };
  // Index 1 must be a valid item of every combo listed; the field is expected to hold the index
  // itself.
  const auto choice = [](QComboBox* const F::*Combo, int D::*Value) {
    return std::pair{std::function<void(F&)>([Combo](F& f) { (f.*Combo)->setCurrentIndex(1); }),
                     std::function<void(D&)>([Value](D& d) { d.*Value = 1; })};
  };
  const std::vector<
      std::pair<const char*, std::pair<std::function<void(F&)>, std::function<void(D&)>>>>
      edits = {
          {"name", text(&F::AppNameEdit, &D::AppName)},
          {"company", text(&F::AppCompanyNameEdit, &D::CompanyName)},
          {"description", text(&F::AppFileDescEdit, &D::FileDescription)},
          {"file version", text(&F::AppFileVersionEdit, &D::FileVersion)},
          {"internal name", text(&F::AppInternalNameEdit, &D::InternalName)},
          {"copyright", text(&F::AppLegalCopyrightEdit, &D::LegalCopyright)},
          {"trademarks", text(&F::AppLegalTrademarksEdit, &D::LegalTrademarks)},
          {"original name", text(&F::AppOrigFileNameEdit, &D::OriginalFileName)},
          {"program ID", text(&F::AppProgramIDEdit, &D::ProgramID)},
          {"product version", text(&F::AppProductVersionEdit, &D::ProductVersion)},
          {"comments", text(&F::AppCommentsEdit, &D::Comments)},
          {"password", text(&F::RequiredPasswordEdit, &D::Password)},
          {"width", number(&F::AppWidthEdit, &D::Width)},
          {"height", number(&F::AppHeightEdit, &D::Height)},
          {"min width", number(&F::AppMinWidthEdit, &D::MinWidth)},
          {"min height", number(&F::AppMinHeightEdit, &D::MinHeight)},
          {"max width", number(&F::AppMaxWidthEdit, &D::MaxWidth)},
          {"max height", number(&F::AppMaxHeightEdit, &D::MaxHeight)},
          {"top", number(&F::AppTopEdit, &D::Top)},
          {"left", number(&F::AppLeftEdit, &D::Left)},
          {"position", choice(&F::AppWindowPosComboBox, &D::WindowPosition)},
          {"style", choice(&F::AppWindowStyleComboBox, &D::WindowStyle)},
          {"border", choice(&F::AppWindowBorderComboBox, &D::WindowBorder)},
          {"order", choice(&F::AppWindowOrderComboBox, &D::WindowOrder)},
          {"state", choice(&F::AppWindowStateComboBox, &D::WindowState)},
          {"indicator colour",
           choice(&F::InstallIndicatorColorComboBox, &D::EdgeInstallIndicatorColor)},
          {"indicator type",
           choice(&F::InstallIndicatorTypeComboBox, &D::EdgeInstallIndicatorType)},
          {"progress bar", flag(&F::ShowProgressBarCheckBox, &D::ShowBrowserProgressBar)},
          {"64 bits", flag(&F::OutputWin64CheckBox, &D::OutputWin64)},
          {"32 bits", flag(&F::OutputWin32CheckBox, &D::OutputWin32)},
          {"debug", flag(&F::AllowDebugCheckBox, &D::AllowDebug)},
          {"context menu", flag(&F::AllowContextMenuCheckBox, &D::AllowContextMenu)},
          {"instances", flag(&F::AllowInstancesCheckBox, &D::AllowInstances)},
          {"dynamic title", flag(&F::DynamicAppTitleCheckBox, &D::DynamicAppTitle)},
          {"zoom", flag(&F::AllowZoomCheckBox, &D::AllowZoom)},
          {"installer", flag(&F::IncludeEdgeInstallerCheckBox, &D::IncludeEdgeInstaller)},
      };
  std::vector<TCase> cases;
  // The table entries become cases, the pair split into Edit and Expect.
  for (const auto& [name, edit] : edits) cases.push_back({name, edit.first, edit.second});
  // The script editor, the arguments edit and the colour button fit none of the helpers, so each
  // gets its own pair.
  cases.push_back({"script", [](F& f) { f.JavascriptEditor->setText("run();"); },
                   [](D& d) { d.WebviewJavascript = "run();"; }});
  cases.push_back({"arguments", [](F& f) { f.ArgumentsEdit->setPlainText("--x"); },
                   [](D& d) { d.WebviewArguments = "--x"; }});
  cases.push_back({"colour", [](F& f) { f.InstallFormColorButton->SetValue(0x123456); },
                   [](D& d) { d.EdgeInstallFormColor = 0x123456; }});

  TProjectFileData defaults;
  defaults.ID = TProjectFileData::NewAppID();
  defaults.IndexHtmlFilePath = Dir + QStringLiteral("/e/index.html");
  // One project file is written once and reopened for each case, so every case starts from the
  // same defaults.
  const QString path = WriteProject(QStringLiteral("e/App.kvo"), defaults);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reopening after the previous Close gives a new module and a new form filled from the file.
    App = Apps->OpenApp(path);
    ASSERT_NE(App, nullptr);
    TAppOptionsDockForm& form = ShowOptions();
    c.Edit(form);
    // Read after the edit but before storing, so the model still holds the opened data and only
    // the case's field should change.
    TProjectFileData expected = App->Data();
    c.Expect(expected);
    EXPECT_EQ(Stored(form), expected);
    // Storing marked the app modified; the flag is cleared before closing it.
    App->SetIsModified(false);
    App->Close();
  }
}

TEST_F(AppOptionsDockFormTest, TheFormIsFilledOnceAtItsFirstShow) {
  TProjectFileData data;
  data.AppName = QStringLiteral("First");
  TAppOptionsDockForm& form = OpenOptions(data);
  EXPECT_EQ(form.AppNameEdit->text(), "First");
  // Pages are switched only through the tree; the tab bar stays hidden.
  EXPECT_TRUE(form.PageControl->tabBar()->isHidden());
  // One tree item per page, in page order.
  EXPECT_EQ(form.TreeView->topLevelItemCount(), TAppOptionsDockForm::PageCount);
  // The first show selects the first page in both the tree and the page control.
  EXPECT_EQ(form.TreeView->currentItem(), form.TreeView->topLevelItem(0));
  EXPECT_EQ(form.PageControl->currentIndex(), 0);

  // A click on a page shows the app's Options panel and brings it forward.
  TDockPanel* panel = App->DockForm()->AppOptionsDockPanel();
  // Hidden first, so that the press can be seen to show the panel again.
  panel->HidePanel();
  ASSERT_FALSE(panel->IsShowing());
  // The press goes to the current page widget itself, not to one of its controls.
  QTest::mousePress(form.PageControl->currentWidget(), Qt::LeftButton);
  EXPECT_TRUE(panel->IsShowing());

  // Edits stay in the controls while the panel is closed and shown again.
  form.AppNameEdit->setText(QStringLiteral("Edited"));
  App->DockForm()->AppOptionsDockPanel()->HidePanel();
  // Waits until the hide has taken effect, so the next ShowOptions is a real second show.
  ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
  ShowOptions();
  // The edited text proves the second show did not fill the controls from the model again.
  EXPECT_EQ(form.AppNameEdit->text(), "Edited");
}

// A new app's panels are laid out before it has a project file; its options show and keep its
// start page and icon once it is saved, and so do those of an app whose project file has gone
// from the disk. Controls that were never filled store nothing over the app.
TEST_F(AppOptionsDockFormTest, TheStartPageAndTheIconShowAndStayWhateverTheProjectFile) {
  // Both are absolute paths under Dir; with the project saved at Dir they are site/index.html and
  // art/app.ico relative to it.
  const QString index = Dir + QStringLiteral("/site/index.html");
  const QString icon = Dir + QStringLiteral("/art/app.ico");
  // CreateApp gives an app without a project file; processing events lets its panels be laid out
  // before anything else happens.
  App = Apps->CreateApp(index);
  QCoreApplication::processEvents();
  // The save dialog is answered with the project path, since an app without a file asks for one.
  FileDialogs.Answer = Dir + QStringLiteral("/Rep.kvo");
  ASSERT_TRUE(App->Save());
  // Something of the app changes before its options first show.
  TProjectFileData data = App->Data();
  // The icon is set on the model after the save but before the form is ever shown, so the form has
  // to read the model at its first show.
  data.IcoPath = QStringLiteral("art/app.ico");
  App->SetData(data);
  // The file written by Save holds the start page relative to the project, with a backslash
  // separator.
  ASSERT_TRUE(Lumetra::Tests::ReadFileBytes(App->FilePath())
                  .contains("<IndexHtml>site\\index.html</IndexHtml>"));

  TAppOptionsDockForm& form = ShowOptions();
  // Both fields show absolute paths: the start page as the model holds it, the icon joined to the
  // project's folder.
  EXPECT_EQ(form.AppIndexEdit->text(), index);
  EXPECT_EQ(form.AppIconEdit->text(), icon);
  const TProjectFileData before = App->Data();
  // Storing the controls unchanged leaves the model as it was.
  EXPECT_EQ(Stored(form), before);
  // Saved again so the file can be checked for both paths written relative, with backslashes.
  App->SaveToFile(App->FilePath());
  const QByteArray saved = Lumetra::Tests::ReadFileBytes(App->FilePath());
  EXPECT_TRUE(saved.contains("<IndexHtml>site\\index.html</IndexHtml>")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("<IcoPath>art\\app.ico</IcoPath>")) << saved.toStdString();
  App->Close();

  // The project file removed while the app is open.
  data = TProjectFileData();
  data.IndexHtmlFilePath = Dir + QStringLiteral("/gone/web/start.html");
  data.IcoPath = QStringLiteral("img/a.ico");
  App = Apps->OpenApp(WriteProject(QStringLiteral("gone/App.kvo"), data));
  // The file is deleted while the app is open; the form still resolves paths from the app's file
  // path.
  ASSERT_TRUE(QFile::remove(App->FilePath()));
  TAppOptionsDockForm& orphan = ShowOptions();
  EXPECT_EQ(orphan.AppIndexEdit->text(), data.IndexHtmlFilePath);
  // The icon is resolved against the folder of the removed file: Dir + "/gone" joined with
  // img/a.ico.
  EXPECT_EQ(orphan.AppIconEdit->text(), Dir + QStringLiteral("/gone/img/a.ico"));
  const TProjectFileData opened = App->Data();
  EXPECT_EQ(Stored(orphan), opened);
  App->Close();

  // Never shown.
  App = Apps->OpenApp(WriteProject(QStringLiteral("hidden/App.kvo"), data));
  const TProjectFileData unseen = App->Data();
  // The controls of a form never shown were never filled, and storing them leaves the model
  // untouched.
  App->AppOptionsDockForm()->SaveOptionsToApp();
  EXPECT_EQ(App->Data(), unseen);
}

TEST_F(AppOptionsDockFormTest, TheAppOwnsItsOptionsForm) {
  App = Apps->CreateApp(Dir + QStringLiteral("/n/index.html"));
  // A QPointer turns null when its object is deleted, which is how the end of the test sees that
  // the form went with its app.
  const QPointer<TAppOptionsDockForm> form = App->AppOptionsDockForm();
  ASSERT_NE(form, nullptr);
  // The form refers back to the module it belongs to.
  EXPECT_EQ(form->AppModuleRef(), App);
  // The form sits inside the content of that app's Options panel.
  EXPECT_TRUE(App->DockForm()->AppOptionsDockPanel()->Content()->isAncestorOf(form));
  App->Close();
  EXPECT_EQ(Apps->AppsCount(), 0);
  // Closing the only app removes it and deletes its options form with it.
  EXPECT_TRUE(form.isNull());
}

TEST_F(AppOptionsDockFormTest, TheTreeShowsThePagesAndTheirTexts) {
  TAppOptionsDockForm& form = OpenOptions(TProjectFileData());
  // Captions in page order; the index is the page number that SelectPage and PageCount use.
  const char* const captions[] = {"Interface",   "Information",  "Contents",       "Window",
                                  "Compilation", "Signing tool", "Edge installer", "Security",
                                  "Javascript",  "Arguments"};
  for (int page = 0; page < TAppOptionsDockForm::PageCount; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(form.TreeView->topLevelItem(page)->text(0), captions[page]);
    SelectPage(form, page);
    EXPECT_EQ(form.PageControl->currentIndex(), page);
  }
  // The trailing space belongs to the radio's caption.
  EXPECT_EQ(form.Size360x640Radio->text(), "360 x 640 ");
  EXPECT_EQ(form.RequiredPasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.ExcludeMaskEdit->placeholderText(), "Type your file mask here");
  EXPECT_EQ(form.UnselectSigningToolButton->toolTip(),
            "Press here to unselect the selected signing tool");
  EXPECT_EQ(form.AppIconLabel->toolTip(),
            "Write here an icon path relative to your application file path or just use the "
            "explore button to choose an icon file.");
  EXPECT_EQ(form.AppWidthEdit->singleStep(), 10);
  // The width spin box takes the whole int range, so a stored width is shown as it is and never
  // clamped.
  EXPECT_EQ(form.AppWidthEdit->minimum(), std::numeric_limits<int>::min());
  EXPECT_EQ(form.AppWidthEdit->maximum(), std::numeric_limits<int>::max());
  // Six border choices, the last at index 5.
  EXPECT_EQ(form.AppWindowBorderComboBox->count(), 6);
  EXPECT_EQ(form.AppWindowBorderComboBox->itemText(5), "Size ToolWin");
}

TEST_F(AppOptionsDockFormTest, SizePresets) {
  struct TCase {
    int Width;
    int Height;
    const char* Checked;
  };
  // Each preset size checks its own radio; a size that matches a preset on one side only (1024 x
  // 700) or a preset turned on its side (600 x 800) falls to Custom size.
  const TCase cases[] = {
      {1024, 768, "Size1024x768Radio"}, {1024, 700, "CustomSizeRadio"},
      {360, 640, "Size360x640Radio"},   {640, 480, "Size640x480Radio"},
      {800, 600, "Size800x600Radio"},   {600, 800, "CustomSizeRadio"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.Width).arg(c.Height).toStdString());
    TProjectFileData data;
    data.Width = c.Width;
    data.Height = c.Height;
    // A separate file per case, s0/App.kvo, s1/App.kvo and so on, so each OpenApp opens a new
    // project.
    TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("s%1/App.kvo").arg(n++));
    // The radios are found by object name, so their object names must match these strings.
    auto* checked = form.findChild<QRadioButton*>(QLatin1String(c.Checked));
    ASSERT_NE(checked, nullptr);
    EXPECT_TRUE(checked->isChecked());
    // Only Custom size leaves width and height editable.
    const bool custom = checked == form.CustomSizeRadio;
    EXPECT_EQ(form.AppWidthEdit->isEnabled(), custom);
    EXPECT_EQ(form.AppHeightEdit->isEnabled(), custom);
  }

  // A click on a preset fills and locks the fields; "Custom size" unlocks them.
  TAppOptionsDockForm& form = *App->AppOptionsDockForm();
  SelectPage(form, TAppOptionsDockForm::WindowPage);
  // click rather than setChecked, so the clicked handling fills and locks the fields.
  form.Size640x480Radio->click();
  EXPECT_EQ(form.AppWidthEdit->value(), 640);
  EXPECT_EQ(form.AppHeightEdit->value(), 480);
  EXPECT_FALSE(form.AppWidthEdit->isEnabled());
  // Unlocking keeps the 640 x 480 values, which is why the stored width is 640.
  form.CustomSizeRadio->click();
  EXPECT_TRUE(form.AppWidthEdit->isEnabled());
  EXPECT_TRUE(form.AppHeightEdit->isEnabled());
  EXPECT_EQ(Stored(form).Width, 640);
}

TEST_F(AppOptionsDockFormTest, BothOutputsOffShowsThe64BitBoxChecked) {
  TProjectFileData data;
  data.OutputWin32 = data.OutputWin64 = false;
  TAppOptionsDockForm& form = OpenOptions(data);
  // Loading turns the 64 bit output on when both are off, so a loaded project has at least one
  // output.
  EXPECT_TRUE(form.OutputWin64CheckBox->isChecked());
  EXPECT_FALSE(form.OutputWin32CheckBox->isChecked());
  // Storing the loaded state writes that 64 bit choice into the model.
  const TProjectFileData stored = Stored(form);
  EXPECT_TRUE(stored.OutputWin64);
  EXPECT_FALSE(stored.OutputWin32);

  // Both may be stored off when the user clears them.
  form.OutputWin64CheckBox->setChecked(false);
  // The rule applies on load only; storing keeps both outputs off.
  EXPECT_FALSE(Stored(form).OutputWin64);
  EXPECT_FALSE(App->Data().OutputWin32);
}

TEST_F(AppOptionsDockFormTest, AChoiceNoItemStandsForIsKeptAsStored) {
  TProjectFileData data;
  // 9 lies past the last of the six border items (0 to 5) and -1 below the first, so neither value
  // has an item to show.
  data.WindowBorder = 9;
  data.EdgeInstallIndicatorType = -1;
  TAppOptionsDockForm& form = OpenOptions(data);
  // No item of the border combo is current for a value it has no item for.
  EXPECT_EQ(form.AppWindowBorderComboBox->currentIndex(), -1);
  // Storing a combo with no current item writes the loaded value back, not -1.
  const TProjectFileData stored = Stored(form);
  EXPECT_EQ(stored.WindowBorder, 9);
  EXPECT_EQ(stored.EdgeInstallIndicatorType, -1);
}

TEST_F(AppOptionsDockFormTest, ExcludeMasks) {
  TProjectFileData data;
  // "*.Map" and "*.map" differ only in letter case, with "*.psd" between them.
  data.ExcludeMasks = QStringLiteral("*.Map;*.psd;*.map");
  TAppOptionsDockForm& form = OpenOptions(data);
  SelectPage(form, TAppOptionsDockForm::ContentsPage);
  // Met twice in two letter cases: loaded once, as met first, and stored once.
  EXPECT_EQ(Items(*form.ExcludeMasksListBox), (QStringList{"*.Map", "*.psd"}));
  EXPECT_EQ(Stored(form).ExcludeMasks, "*.Map;*.psd");

  // Add is enabled only with something other than blanks, Remove only with a selection.
  EXPECT_FALSE(form.AddMaskAction->isEnabled());
  form.ExcludeMaskEdit->setText(QStringLiteral("   "));
  EXPECT_FALSE(form.AddMaskAction->isEnabled());
  // Remove stays disabled because nothing is selected.
  EXPECT_FALSE(form.RemoveMaskAction->isEnabled());

  // A listed mask in another letter case: the listed item is selected, the field stays.
  form.ExcludeMaskEdit->setText(QStringLiteral("*.PSD"));
  ASSERT_TRUE(form.AddMaskAction->isEnabled());
  // Matching is case-insensitive, so "*.PSD" finds "*.psd" and no item is added.
  form.AddMaskButton->click();
  EXPECT_EQ(Items(*form.ExcludeMasksListBox), (QStringList{"*.Map", "*.psd"}));
  EXPECT_EQ(Selected(*form.ExcludeMasksListBox), QStringList{"*.psd"});
  EXPECT_EQ(form.ExcludeMaskEdit->text(), "*.PSD");
  // Selecting the found item is enough to enable Remove.
  EXPECT_TRUE(form.RemoveMaskAction->isEnabled());

  // A new one is added at the end, the field emptied and focused.
  form.ExcludeMaskEdit->setText(QStringLiteral("notes.txt"));
  form.AddMaskButton->click();
  EXPECT_EQ(Items(*form.ExcludeMasksListBox), (QStringList{"*.Map", "*.psd", "notes.txt"}));
  EXPECT_EQ(form.ExcludeMaskEdit->text(), QString());
  // Focus can only land while the window is active, so an inactive test window is accepted
  // instead.
  EXPECT_TRUE(form.ExcludeMaskEdit->hasFocus() || !form.window()->isActiveWindow());

  // Remove takes every selected item.
  form.ExcludeMasksListBox->clearSelection();
  // Items 0 and 2 are "*.Map" and "notes.txt"; removing both leaves "*.psd" alone, and with no
  // selection Remove is disabled again.
  form.ExcludeMasksListBox->item(0)->setSelected(true);
  form.ExcludeMasksListBox->item(2)->setSelected(true);
  form.RemoveMaskButton->click();
  EXPECT_EQ(Items(*form.ExcludeMasksListBox), QStringList{"*.psd"});
  EXPECT_FALSE(form.RemoveMaskAction->isEnabled());
  // The remaining items are joined with semicolons.
  EXPECT_EQ(Stored(form).ExcludeMasks, "*.psd");
}

TEST_F(AppOptionsDockFormTest, TheInformationFields) {
  TAppOptionsDockForm& form = OpenOptions(TProjectFileData());
  SelectPage(form, TAppOptionsDockForm::InformationPage);

  // An empty name becomes "New app", and the panel shows it.
  form.AppNameEdit->clear();
  // Storing replaces an empty name with "New app", and the app's dock panel takes the stored name
  // as its caption.
  EXPECT_EQ(Stored(form).AppName, "New app");
  EXPECT_EQ(App->DockPanel()->Caption(), "New app");

  // The versions take seven characters, the other texts two hundred.
  for (QLineEdit* edit : {form.AppFileVersionEdit, form.AppProductVersionEdit}) {
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1.2.3.45"));
    EXPECT_EQ(edit->text(), "1.2.3.4");
  }
  for (QLineEdit* edit : {form.AppNameEdit, form.AppCompanyNameEdit, form.AppCommentsEdit}) {
    // setText also obeys the length limit, so 201 characters are cut to 200.
    edit->setText(QString(201, QLatin1Char('x')));
    EXPECT_EQ(edit->text().size(), 200);
  }
}

TEST_F(AppOptionsDockFormTest, TheIconIsShownResolvedAndStoredRelative) {
  TProjectFileData data;
  // Relative to Dir/p, "../art/app.ico" lands in Dir/art; the field shows it with the ".."
  // resolved away.
  data.IcoPath = QStringLiteral("../art/app.ico");
  TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("p/App.kvo"));
  EXPECT_EQ(form.AppIconEdit->text(), Dir + QStringLiteral("/art/app.ico"));

  // The dialog is answered with this path, and each request is recorded in Asked.
  FileDialogs.Answer = Dir + QStringLiteral("/p/icons/new.ico");
  form.AppIconBrowseButton->click();
  ASSERT_EQ(FileDialogs.Asked.size(), 1u);
  EXPECT_EQ(FileDialogs.Asked[0].Title, "Choose an ICO file");
  EXPECT_EQ(FileDialogs.Asked[0].FileTypes,
            (QList<Lumetra::Platform::TFileType>{{"ICO files (*.ico)", "*.ico"}}));
  EXPECT_EQ(FileDialogs.Asked[0].DefaultExtension, "ico");
  EXPECT_EQ(form.AppIconEdit->text(), *FileDialogs.Answer);
  // The chosen icon is stored relative to the project folder Dir/p, giving icons/new.ico.
  EXPECT_EQ(Stored(form).IcoPath, "icons/new.ico");

  // The start page is chosen the same way and stored in full.
  FileDialogs.Answer = Dir + QStringLiteral("/web/main.html");
  form.AppIndexBrowseButton->click();
  ASSERT_EQ(FileDialogs.Asked.size(), 2u);
  EXPECT_EQ(FileDialogs.Asked[1].FileTypes,
            (QList<Lumetra::Platform::TFileType>{{"App's index.html files", "*.html"}}));
  EXPECT_EQ(FileDialogs.Asked[1].OkButtonText, "Choose index.html");
  EXPECT_EQ(FileDialogs.Asked[1].FileNameLabel, "App's index.html");
  // Unlike the icon, the start page is stored in the model as the full path.
  EXPECT_EQ(Stored(form).IndexHtmlFilePath, *FileDialogs.Answer);

  // A cancelled dialog keeps the field.
  FileDialogs.Answer.reset();
  form.AppIconBrowseButton->click();
  // The field still shows the earlier choice after the cancel.
  EXPECT_EQ(form.AppIconEdit->text(), Dir + QStringLiteral("/p/icons/new.ico"));

  // Typed without a folder, both are taken in the project's folder.
  form.AppIconEdit->setText(QStringLiteral("art/typed.ico"));
  form.AppIndexEdit->setText(QStringLiteral("web/typed.html"));
  const TProjectFileData typed = Stored(form);
  // A relative icon stays as typed, while the start page is joined to the project folder Dir/p.
  EXPECT_EQ(typed.IcoPath, "art/typed.ico");
  EXPECT_EQ(typed.IndexHtmlFilePath, Dir + QStringLiteral("/p/web/typed.html"));
}

TEST_F(AppOptionsDockFormTest, Themes) {
  struct TCase {
    const char* Stored;
    QStringList Selected;
    const char* StoredBack;
  };
  // Names match without regard to letter case and are stored in the list's spelling; an unknown
  // name selects nothing and stores "Windows".
  const TCase cases[] = {
      {"Linen", {"Linen"}, "Linen"},
      {"linen", {"Linen"}, "Linen"},
      {"Windows", {"Windows"}, "Windows"},
      {"No Such Style", {}, "Windows"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    TProjectFileData data;
    data.Theme = QLatin1String(c.Stored);
    // A separate project per case, t0/App.kvo, t1/App.kvo and so on.
    TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("t%1/App.kvo").arg(n++));
    EXPECT_EQ(Selected(*form.AppThemesListBox), c.Selected);
    EXPECT_EQ(Stored(form).Theme, c.StoredBack);
  }

  // The list is sorted; "Windows" shows the built-in picture, another style its drawing.
  TAppOptionsDockForm& form = *App->AppOptionsDockForm();
  QStringList sorted = Items(*form.AppThemesListBox);
  // The list's order must equal this case-insensitive sort of its own items.
  std::sort(sorted.begin(), sorted.end(), [](const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(Items(*form.AppThemesListBox), sorted);
  const QImage windows(TAppOptionsDockForm::WindowsPreviewResource);
  // The resource has to load, or the comparisons below would prove nothing.
  ASSERT_FALSE(windows.isNull());
  form.AppThemesListBox->setCurrentItem(
      form.AppThemesListBox->findItems(QStringLiteral("Windows"), Qt::MatchExactly).value(0));
  // Converted to the resource's format, so the comparison is of pixels and not of image formats.
  EXPECT_EQ(form.ThemePreview->pixmap().toImage().convertToFormat(windows.format()), windows);
  form.AppThemesListBox->setCurrentItem(
      form.AppThemesListBox->findItems(QStringLiteral("Linen"), Qt::MatchExactly).value(0));
  // Linen's preview is drawn: not the Windows picture and not empty.
  EXPECT_NE(form.ThemePreview->pixmap().toImage().convertToFormat(windows.format()), windows);
  EXPECT_FALSE(form.ThemePreview->pixmap().isNull());
}

TEST_F(AppOptionsDockFormTest, TheSigningToolIsChosenByItsExactName) {
  struct TCase {
    const char* Name;
    QStringList Selected;
    const char* StoredBack;
  };
  // Matching is exact: "SIGN" meets neither "Sign" nor "sign", "Broken" names a malformed entry,
  // and an empty name selects none; all three store an empty name.
  const TCase cases[] = {
      {"sign", {"sign"}, "sign"},
      {"Sign", {"Sign"}, "Sign"},
      {"SIGN", {}, ""},
      {"Broken", {}, ""},
      {"", {}, ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Well-formed entries only: no separator, or two, is no tool.
    Lumetra::Shared::ProgramConfig->SigningTools->SigningTools = {
        QStringLiteral("Sign\u00B6first %EXE%"), QStringLiteral("Broken"),
        QStringLiteral("sign\u00B6second %exe%"), QStringLiteral("Two\u00B6a\u00B6b")};
    TProjectFileData data;
    data.SigningToolName = QLatin1String(c.Name);
    TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("g%1/App.kvo").arg(n++));
    // Only the two entries with exactly one separator are listed, in the order of the config.
    EXPECT_EQ(Items(*form.SigningToolsListBox), (QStringList{"Sign", "sign"}));
    EXPECT_EQ(Selected(*form.SigningToolsListBox), c.Selected);
    // Unselect is enabled exactly when a tool is selected.
    EXPECT_EQ(form.UnselectSigningToolAction->isEnabled(), !c.Selected.isEmpty());
    EXPECT_EQ(Stored(form).SigningToolName, c.StoredBack);
  }

  // Unselect clears the choice and disables itself.
  TAppOptionsDockForm& form = *App->AppOptionsDockForm();
  // Row 0 is "Sign" in the form of the last case.
  form.SigningToolsListBox->setCurrentRow(0);
  ASSERT_TRUE(form.UnselectSigningToolAction->isEnabled());
  form.UnselectSigningToolButton->click();
  EXPECT_TRUE(form.SigningToolsListBox->selectedItems().isEmpty());
  EXPECT_FALSE(form.UnselectSigningToolAction->isEnabled());
  EXPECT_EQ(Stored(form).SigningToolName, "");

  // The link asks the main window for the program options' signing tools.
  QSignalSpy requested(&form, &TAppOptionsDockForm::ManageSigningToolsRequested);
  // The link signal is emitted by hand; the form passes it on once as ManageSigningToolsRequested.
  emit form.ManageSigningToolsLink->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(requested.count(), 1);
}

TEST_F(AppOptionsDockFormTest, TheInstallerPage) {
  TProjectFileData data;
  data.EdgeInstallFormColor = 0x00FF8040;  // blue 0xFF, green 0x80, red 0x40
  // Indicator colour 0 and type 1 are shown as Black and RotatingSector by the checks below.
  data.EdgeInstallIndicatorColor = 0;
  data.EdgeInstallIndicatorType = 1;
  TAppOptionsDockForm& form = OpenOptions(data);
  SelectPage(form, TAppOptionsDockForm::EdgeInstallerPage);

  // Off: the three controls are disabled; the preview shows the choice all the same.
  EXPECT_FALSE(form.InstallFormColorButton->isEnabled());
  EXPECT_FALSE(form.InstallIndicatorColorComboBox->isEnabled());
  EXPECT_FALSE(form.InstallIndicatorTypeComboBox->isEnabled());
  const auto painted = [&] {
    // A pixel near the panel's corner, inside its painted background.
    return form.InstallerPreviewPanel->grab().toImage().pixelColor(2, 2);
  };
  // The stored integer is read as 0x00BBGGRR, so the lowest byte, 0x40, is the painted red.
  EXPECT_EQ(painted(), QColor(0x40, 0x80, 0xFF));
  using Lumetra::Shared::TActivityIndicatorColor;
  using Lumetra::Shared::TActivityIndicatorType;
  EXPECT_EQ(form.InstallerActivityIndicator->IndicatorColor(), TActivityIndicatorColor::Black);
  EXPECT_EQ(form.InstallerActivityIndicator->IndicatorType(),
            TActivityIndicatorType::RotatingSector);
  // The preview animates even while the installer is off.
  EXPECT_TRUE(form.InstallerActivityIndicator->Animate());

  // Turning the installer on enables its controls.
  form.IncludeEdgeInstallerCheckBox->click();
  EXPECT_TRUE(form.InstallFormColorButton->isEnabled());
  EXPECT_TRUE(form.InstallIndicatorTypeComboBox->isEnabled());
  // Index 1 of the colour shows as White and index 2 of the type as SectorRing; the preview
  // follows each combo at once.
  form.InstallIndicatorColorComboBox->setCurrentIndex(1);
  form.InstallIndicatorTypeComboBox->setCurrentIndex(2);
  EXPECT_EQ(form.InstallerActivityIndicator->IndicatorColor(), TActivityIndicatorColor::White);
  EXPECT_EQ(form.InstallerActivityIndicator->IndicatorType(), TActivityIndicatorType::SectorRing);

  // A colour of the menu; the system colour of the default shows as the palette's link colour.
  const QList<QAction*> choices = form.InstallFormColorButton->ChoicesMenu()->actions();
  // Finds the menu action whose data is the default colour.
  const auto hotLight = std::find_if(choices.begin(), choices.end(), [](QAction* A) {
    return A->data().toInt() == TProjectFileData::DefaultEdgeInstallFormColor;
  });
  ASSERT_NE(hotLight, choices.end());
  (*hotLight)->trigger();
  // The default is a system colour, so it is painted as the palette's link colour rather than from
  // its own bits.
  EXPECT_EQ(painted(), QGuiApplication::palette().color(QPalette::Active, QPalette::Link));
  EXPECT_TRUE(std::any_of(choices.begin(), choices.end(),
                          [](QAction* A) { return A->text() == "&Other..."; }));

  const TProjectFileData stored = Stored(form);
  EXPECT_TRUE(stored.IncludeEdgeInstaller);
  // The menu choice stores the default constant itself, and the combos store their indices as
  // chosen.
  EXPECT_EQ(stored.EdgeInstallFormColor, TProjectFileData::DefaultEdgeInstallFormColor);
  EXPECT_EQ(stored.EdgeInstallIndicatorColor, 1);
  EXPECT_EQ(stored.EdgeInstallIndicatorType, 2);
}

TEST_F(AppOptionsDockFormTest, TheScriptEditorAndTheArguments) {
  TProjectFileData data;
  data.WebviewArguments = QStringLiteral("--custom");
  TAppOptionsDockForm& form = OpenOptions(data);
  // The editor must carry a JavaScript lexer for its colours and fonts to be checked.
  auto* lexer = qobject_cast<QsciLexerJavaScript*>(form.JavascriptEditor->lexer());
  ASSERT_NE(lexer, nullptr);
  // Stored colour 20123 is 0x004E9B: red 0x9B, green 0x4E, blue 0.
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::Operator), QColor(0x9B, 0x4E, 0x00));
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::Comment), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::Identifier), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::Keyword), QColor(0x00, 0x00, 0xFF));
  EXPECT_FALSE(lexer->font(QsciLexerJavaScript::Keyword).bold());
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::Number), QColor(0x80, 0x00, 0x80));
  EXPECT_EQ(lexer->color(QsciLexerJavaScript::DoubleQuotedString), QColor(0x00, 0x80, 0x00));
  // 13 pixels, in points for the editor.
  EXPECT_NEAR(lexer->font(QsciLexerJavaScript::Default).pointSizeF() *
                  form.JavascriptEditor->logicalDpiY() / 72.0,
              13.0, 0.01);
  // No margins are shown, and there is neither folding nor an edge line.
  EXPECT_EQ(form.JavascriptEditor->marginWidth(0), 0);
  EXPECT_EQ(form.JavascriptEditor->marginWidth(1), 0);
  EXPECT_EQ(form.JavascriptEditor->folding(), QsciScintilla::NoFoldStyle);
  EXPECT_EQ(form.JavascriptEditor->edgeMode(), QsciScintilla::EdgeNone);
  EXPECT_TRUE(form.JavascriptEditor->autoIndent());
  EXPECT_FALSE(form.JavascriptEditor->indentationsUseTabs());

  form.JavascriptEditor->setText(QStringLiteral("console.log('x');"));
  // The link replaces "--custom" with DefaultBrowserArguments in the edit.
  form.SetDefaultArgumentsLink->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(form.ArgumentsEdit->toPlainText(), QString(Lumetra::Shared::DefaultBrowserArguments));
  const TProjectFileData stored = Stored(form);
  EXPECT_EQ(stored.WebviewJavascript, "console.log('x');");
  EXPECT_EQ(stored.WebviewArguments, QString(Lumetra::Shared::DefaultBrowserArguments));
}

TEST_F(AppOptionsDockFormTest, F1OpensThePagesHelpAnchor) {
  TAppOptionsDockForm& form = OpenOptions(TProjectFileData());
  QStringList shown;
  // OnHelp is replaced to record each topic joined with its anchor.
  form.OnHelp = [&](const QString& Topic, const QString& Anchor) { shown << Topic + Anchor; };
  const char* const anchors[] = {"#interface-options",      "#information-options",
                                 "#contents-options",       "#window-options",
                                 "#compilation-options",    "#signing-options",
                                 "#edge-installer-options", "#security-options",
                                 "#javascript-options",     "#arguments-options"};
  for (int page = 0; page < TAppOptionsDockForm::PageCount; ++page) {
    SCOPED_TRACE(page);
    SelectPage(form, page);
    shown.clear();
    // Released on a control of the page, or on the tree.
    QWidget* target = form.PageControl->widget(page)->findChild<QWidget*>();
    ASSERT_NE(target, nullptr);
    // The form reacts to the key's release, so only a release is sent.
    QTest::keyRelease(target, Qt::Key_F1);
    QTest::keyRelease(form.TreeView, Qt::Key_F1);
    const QString expected = QStringLiteral("app-options.html") + QLatin1String(anchors[page]);
    EXPECT_EQ(shown, (QStringList{expected, expected}));
  }

  // Another key, or F1 outside the form, opens nothing.
  shown.clear();
  QTest::keyRelease(form.AppNameEdit, Qt::Key_F2);
  // A widget outside the form; its F1 must not reach the form's handler.
  QLineEdit outside;
  QTest::keyRelease(&outside, Qt::Key_F1);
  EXPECT_TRUE(shown.isEmpty());

  // "More information" opens the installer's page without an anchor.
  form.MoreInformationLink->linkActivated(QStringLiteral("#"));
  // Only the topic is recorded, the anchor being empty.
  EXPECT_EQ(shown, QStringList{"edge-installer.html"});
}

TEST_F(AppOptionsDockFormTest, TheOptionsSavedNotice) {
  TAppOptionsDockForm& form = OpenOptions(TProjectFileData());
  // As it stands once it has slid open.
  QImage painted;
  QString caption;
  bool timed = false;
  // Captured when the slide animation ends, so the checks see the notice fully open.
  QObject::connect(form.OptionsSavedPanel->Slide, &QPropertyAnimation::finished, [&] {
    painted = form.OptionsSavedPanel->grab().toImage();
    caption = form.OptionsSavedPanel->text();
    timed = form.OptionsSavedTimer->isActive();
  });
  // Stores the options, which marks the app modified, and shows the notice.
  form.SaveOptionsFromMainForm();
  EXPECT_TRUE(App->IsModified());
  EXPECT_TRUE(form.OptionsSavedPanel->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return !painted.isNull(); }));
  EXPECT_EQ(caption, "Options saved");
  // Pixel (1, 1) is the notice's background, painted in the palette's Highlight colour.
  EXPECT_EQ(painted.pixelColor(1, 1), form.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_TRUE(timed);
  // The notice stays for one second.
  EXPECT_EQ(form.OptionsSavedTimer->interval(), 1000);

  // A change of page takes the notice along, hidden, its timer stopped.
  SelectPage(form, TAppOptionsDockForm::WindowPage);
  EXPECT_FALSE(form.OptionsSavedPanel->isVisible());
  EXPECT_FALSE(form.OptionsSavedTimer->isActive());
  // The notice moves to the page just shown.
  EXPECT_EQ(form.OptionsSavedPanel->parentWidget(),
            form.PageControl->widget(TAppOptionsDockForm::WindowPage));

  // Otherwise it goes when its time is up.
  form.SaveOptionsFromMainForm();
  EXPECT_TRUE(form.OptionsSavedPanel->isVisible());
  // The wait has to outlast the one-second timer for the notice to go.
  EXPECT_TRUE(WaitUntil([&] { return !form.OptionsSavedPanel->isVisible(); }));
  EXPECT_EQ(form.OptionsSavedPanel->text(), "Options saved");
}

TEST_F(AppOptionsDockFormTest, TheWindowTestTakesTheSavedPlace) {
  TProjectFileData data;
  data.AppName = QStringLiteral("Tested");
  // MinWidth 300 becomes the window test's minimum width for style 0.
  data.MinWidth = 300;
  TAppOptionsDockForm& form = OpenOptions(data);
  SelectPage(form, TAppOptionsDockForm::WindowPage);

  struct TCase {
    const char* Name;
    int Style;
    TModalResult Result;
    QRect Expected;
  };
  // Fields start at 50, 50, 800 x 600; a cancel keeps them, style 1 keeps them even on Ok, and
  // only style 0 with Ok copies the window's place into them.
  const TCase cases[] = {
      {"cancelled", 0, TModalResult::Cancel, QRect(50, 50, 800, 600)},
      {"full screen", 1, TModalResult::Ok, QRect(50, 50, 800, 600)},
      {"saved", 0, TModalResult::Ok, QRect(30, 40, 1024, 768)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    form.AppWindowStyleComboBox->setCurrentIndex(c.Style);
    QString caption;
    QSize minimum;
    // The modal runner is called instead of showing the window test modally; it records the
    // caption and minimum, moves the window and returns the case's result.
    Lumetra::Shared::TForm::SetModalRunner([&](Lumetra::Shared::TForm& Shown) {
      auto* test = qobject_cast<TWindowTestForm*>(&Shown);
      EXPECT_NE(test, nullptr);
      caption = Shown.windowTitle();
      minimum = Shown.minimumSize();
      // This geometry is what an Ok with style 0 copies into the fields.
      Shown.setGeometry(30, 40, 1024, 768);
      return c.Result;
    });
    form.WindowPreviewButton->click();
    EXPECT_EQ(caption, "Tested - Window preview");
    if (c.Style == 0) {
      EXPECT_EQ(minimum.width(), 300);
    }
    // Read as left, top, width and height to match the QRect order.
    const QRect fields(form.AppLeftEdit->value(), form.AppTopEdit->value(),
                       form.AppWidthEdit->value(), form.AppHeightEdit->value());
    EXPECT_EQ(fields, c.Expected);
  }
  // The saved size is a preset: the radios follow.
  EXPECT_TRUE(form.Size1024x768Radio->isChecked());
  // With the preset checked, the width field is locked again.
  EXPECT_FALSE(form.AppWidthEdit->isEnabled());
}

TEST_F(AppOptionsDockFormTest, TheOptionsSurviveSavingClosingAndReopeningTheProject) {
  TProjectFileData data;
  data.ID = TProjectFileData::NewAppID();
  data.IndexHtmlFilePath = Dir + QStringLiteral("/r/index.html");
  // One tool, named Key, so that row 0 can be selected and stored.
  Lumetra::Shared::ProgramConfig->SigningTools->SigningTools = {
      QStringLiteral("Key\u00B6sign %EXE%")};
  TAppOptionsDockForm& form = OpenOptions(data, QStringLiteral("r/Round.kvo"));
  // The path is kept for reopening after the app is closed.
  const QString path = App->FilePath();

  form.AppNameEdit->setText(QStringLiteral("Round trip"));
  // An absolute icon under the project's folder is stored relative, as img/a.ico.
  form.AppIconEdit->setText(Dir + QStringLiteral("/r/img/a.ico"));
  form.AppFileVersionEdit->setText(QStringLiteral("2.0.0.1"));
  // The preset radio sets width and height to 360 x 640.
  form.Size360x640Radio->click();
  form.AppTopEdit->setValue(-20);
  form.AppWindowBorderComboBox->setCurrentIndex(4);
  form.AllowZoomCheckBox->setChecked(true);
  form.OutputWin32CheckBox->setChecked(false);
  form.SigningToolsListBox->setCurrentRow(0);
  form.ExcludeMaskEdit->setText(QStringLiteral("*.log"));
  form.AddMaskButton->click();
  form.RequiredPasswordEdit->setText(QStringLiteral("open sesame"));
  form.JavascriptEditor->setText(QStringLiteral("let a = 1;\nlet b = 2;"));
  // Birch has to be a listed theme; value(0) gives null when no item matches.
  form.AppThemesListBox->setCurrentItem(
      form.AppThemesListBox->findItems(QStringLiteral("Birch"), Qt::MatchExactly).value(0));
  form.SaveOptionsFromMainForm();
  // What the form stored is what the reopened file must give back.
  const TProjectFileData saved = App->Data();
  App->SaveToFile(path);
  // Writing the file clears the modified flag.
  EXPECT_FALSE(App->IsModified());
  App->Close();
  ASSERT_EQ(Apps->AppsCount(), 0);

  App = Apps->OpenApp(path);
  ASSERT_NE(App, nullptr);
  // The reopened model equals the stored one field by field.
  EXPECT_EQ(App->Data(), saved);
  TAppOptionsDockForm& reopened = ShowOptions();
  EXPECT_EQ(reopened.AppNameEdit->text(), "Round trip");
  EXPECT_EQ(reopened.AppIconEdit->text(), Dir + QStringLiteral("/r/img/a.ico"));
  EXPECT_EQ(App->Data().IcoPath, "img/a.ico");
  EXPECT_TRUE(reopened.Size360x640Radio->isChecked());
  EXPECT_EQ(reopened.AppTopEdit->value(), -20);
  EXPECT_EQ(reopened.AppWindowBorderComboBox->currentIndex(), 4);
  EXPECT_TRUE(reopened.AllowZoomCheckBox->isChecked());
  EXPECT_FALSE(reopened.OutputWin32CheckBox->isChecked());
  EXPECT_EQ(Selected(*reopened.SigningToolsListBox), QStringList{"Key"});
  EXPECT_EQ(Items(*reopened.ExcludeMasksListBox), QStringList{"*.log"});
  EXPECT_EQ(reopened.RequiredPasswordEdit->text(), "open sesame");
  EXPECT_EQ(reopened.JavascriptEditor->text(), "let a = 1;\nlet b = 2;");
  EXPECT_EQ(Selected(*reopened.AppThemesListBox), QStringList{"Birch"});
  // Storing the reopened form changes nothing in the model.
  reopened.SaveOptionsToApp();
  EXPECT_EQ(App->Data(), saved);
}

// The contrast of two colours as the accessibility guidelines reckon it (1 to 21).
double ContrastRatio(const QColor& A, const QColor& B) {
  // Each sRGB channel is linearised and weighted 0.2126, 0.7152 and 0.0722, so white is 1 and
  // black 0.
  const auto luminance = [](const QColor& C) {
    const auto channel = [](double V) {
      // Up to 0.03928 a channel is linear; above that the 2.4 power curve applies.
      return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
  };
  const double a = luminance(A), b = luminance(B);
  // The lighter luminance goes on top, so the ratio is at least 1 in either order: black on white
  // gives 1.05 / 0.05 = 21, equal colours 1.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What of a control is to be seen: its check or radio indicator, its frame, or its text.
enum class TPart { Indicator, Frame, Text };

// The strongest contrast between a pixel of `Part` of `Control`, as `Window` paints it, and
// the background: just left of an indicator or a frame, in the corner of a text's control.
double ShownContrast(QWidget& Window, QWidget& Control, TPart Part) {
  // The whole window is grabbed once, so the control is compared with what surrounds it.
  const QImage image = Window.grab().toImage();
  QRect part = Control.rect();
  if (Part == TPart::Indicator) {
    QStyleOptionButton option;
    // For an indicator the style gives its rectangle in the control's coordinates, as a radio or a
    // check box according to the cast.
    option.initFrom(&Control);
    part = Control.style()->subElementRect(qobject_cast<QRadioButton*>(&Control)
                                               ? QStyle::SE_RadioButtonIndicator
                                               : QStyle::SE_CheckBoxIndicator,
                                           &option, &Control);
  }
  // Moved into the window's coordinates, those of the grabbed image.
  part.moveTopLeft(Control.mapTo(&Window, part.topLeft()));
  const QColor background = Part == TPart::Text
                                ? image.pixelColor(part.topLeft() + QPoint(1, 1))
                                : image.pixelColor(part.left() - 2, part.center().y());
  // Starting at 1, the lowest possible ratio, so an empty part gives 1.
  double strongest = 1;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) {
      // A frame is its edge, not what it holds.
      if (Part == TPart::Frame && part.adjusted(2, 2, -2, -2).contains(x, y)) continue;
      // The strongest pixel counts, so one clearly drawn edge or glyph is enough.
      strongest = std::max(strongest, ContrastRatio(image.pixelColor(x, y), background));
    }
  return strongest;
}

// In the dark look the radio buttons, check boxes, edit and list frames of the options and the
// window test's texts stand out from what is behind them.
TEST_F(AppOptionsDockFormTest, InTheDarkLookEveryControlShows) {
  // A dark style is chosen for the checks; the end of the test sets Windows back.
  ASSERT_TRUE(Lumetra::Platform::TStyleManager::TrySetStyle(QStringLiteral("Windows10 SlateGray")));
  TAppOptionsDockForm& form = OpenOptions(TProjectFileData());
  // Enlarged so that every listed control has room to show.
  Site->resize(1000, 700);
  Lumetra::Shared::TAppSettings settings;
  settings.Width = 640;
  settings.Height = 480;
  settings.WindowBorder = 2;  // sizeable: the text on resizing shows
  TWindowTestForm test;
  // The test window takes a caption and the app's size and border.
  test.ApplyAppWindow(QStringLiteral("Dark"), settings);
  test.show();

  constexpr double Seen = 3.0;  // a control's edge
  constexpr double Read = 4.5;  // text
  const struct {
    const char* Name;
    // Page -1 marks the window test's controls, grabbed from that window instead of the form.
    int Page;  // -1: the window test
    QWidget* Control;
    TPart Part;
    double Least;
  } cases[] = {
      {"360 x 640", TAppOptionsDockForm::WindowPage, form.Size360x640Radio, TPart::Indicator, Seen},
      {"Custom size", TAppOptionsDockForm::WindowPage, form.CustomSizeRadio, TPart::Indicator,
       Seen},
      {"Show browser progress bar", TAppOptionsDockForm::WindowPage, form.ShowProgressBarCheckBox,
       TPart::Indicator, Seen},
      {"Min. width", TAppOptionsDockForm::WindowPage, form.AppMinWidthEdit, TPart::Frame, Seen},
      {"App index.html", TAppOptionsDockForm::ContentsPage, form.AppIndexEdit, TPart::Frame, Seen},
      {"Exclude masks list", TAppOptionsDockForm::ContentsPage, form.ExcludeMasksListBox,
       TPart::Frame, Seen},
      {"mask", TAppOptionsDockForm::ContentsPage, form.ExcludeMaskEdit, TPart::Frame, Seen},
      {"window test's tip", -1, test.InfoTextLabel, TPart::Text, Read},
      {"current size", -1, test.StatusBar, TPart::Text, Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Selecting the page makes its controls visible; the wait covers the switch.
    if (c.Page >= 0) SelectPage(form, c.Page);
    ASSERT_TRUE(WaitUntil([&] { return c.Control->isVisible(); }));
    // Both arms are cast to QWidget& so the conditional has one type.
    QWidget& window = c.Page >= 0 ? static_cast<QWidget&>(form) : test;
    EXPECT_GE(ShownContrast(window, *c.Control, c.Part), c.Least);
  }
  // Puts back the Windows style so later tests see the default look.
  Lumetra::Platform::TStyleManager::TrySetStyle(QStringLiteral("Windows"));
}

}  // namespace
