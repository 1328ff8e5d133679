/*
 * Builds and runs the app options form. A tree of ten pages on the left drives a tab widget whose
 * tab bar is hidden at the first show, and each page holds the controls for part of the app's
 * TProjectFileData. LoadOptionsFromApp copies the app's data into the controls once: at the first
 * show after the app has a file, or just before the first store. SaveOptionsToApp reads every
 * control back into a copy of that data and hands it to TAppModule::SetData. An application-wide
 * event filter turns F1 into help for the selected page, and a click on a page brings the Options
 * panel forward.
 */
#include "designer/project/AppOptionsDockForm.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "browser/BrowserForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/editor/TokenStyles.h"
#include "designer/forms/WindowTestForm.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/widgets/ActionButton.h"
#include "designer/widgets/AppIndexOpenDialog.h"
#include "designer/widgets/ColorButton.h"
#include "designer/widgets/OptionsSavedNotice.h"
#include "platform/dialogs/FileDialogs.h"
#include "shared/ActivityIndicator.h"
#include "shared/AppSettingsFile.h"
#include "shared/Colors.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/ProgramConfig.h"
#include "shared/ProjectFile.h"
#include "shared/SigningTools.h"
#include "shared/StrUtils.h"
#include "shared/StylesUtils.h"

namespace Lumetra::Designer {

namespace {

using Shared::TProjectFile;
using Shared::TProjectFileData;

// The texts of one page: the tree and tab caption, the bold header, and the help anchor used on
// F1.
struct TPageInfo {
  const char* Caption;
  const char* Header;
  const char* Anchor;
};

// Indexed by the page constants. The Build…Page calls in the constructor add the pages in this
// order, and a node's PageRole value is used as the tab index, so the constants, this table and
// the build order must all agree.
constexpr TPageInfo Pages[TAppOptionsDockForm::PageCount] = {
    {"Interface", "Interface options", "#interface-options"},
    {"Information", "Information options", "#information-options"},
    {"Contents", "Contents options", "#contents-options"},
    {"Window", "Window options", "#window-options"},
    {"Compilation", "Compilation options", "#compilation-options"},
    {"Signing tool", "Signing tool options", "#signing-options"},
    {"Edge installer", "Edge installer options", "#edge-installer-options"},
    {"Security", "Security options", "#security-options"},
    {"Javascript", "Javascript options", "#javascript-options"},
    {"Arguments", "Arguments options", "#arguments-options"},
};

// The page a tree node shows (the node's image index).
constexpr int PageRole = Qt::UserRole;

// The longest texts of the information fields.
constexpr int MaxInfoLength = 200;
// Seven characters fit a version such as 1.0.0.0.
constexpr int MaxVersionLength = 7;

// The spin step of every size and position edit.
constexpr int SizeStep = 10;

struct TSizePreset {
  int Width;
  int Height;
};
// Same order as the four preset radios in BuildWindowPage and SyncSizeRadios; index i of one is
// index i of the other.
constexpr TSizePreset SizePresets[] = {{360, 640}, {640, 480}, {800, 600}, {1024, 768}};

// The colours of the script editor, as TColor numbers 0x00BBGGRR.
constexpr Shared::TColor ScriptOperatorColor = 20123;
// The height of the script editor's font.
constexpr int ScriptFontPixels = 13;

// Converts a stored 0x00BBGGRR number into a QColor.
QColor EditorColor(Shared::TColor Value) { return Shared::ColorToQColor(Value); }

// Every size and position edit comes from here, with the full int range, so a stored value such as
// a Top of -32000 loads unchanged instead of being clamped.
QSpinBox* NewSpinEdit(QWidget* Parent, const char* Name) {
  auto* edit = new QSpinBox(Parent);
  edit->setObjectName(QLatin1String(Name));
  // No range limit: any 32-bit number, in steps of ten.
  edit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  edit->setSingleStep(SizeStep);
  return edit;
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(QLatin1String(Name));
  // Zero means no limit, and QLineEdit then keeps its default maximum length.
  if (MaxLength > 0) edit->setMaxLength(MaxLength);
  return edit;
}

QComboBox* NewComboBox(QWidget* Parent, const char* Name, const QStringList& Items) {
  auto* combo = new QComboBox(Parent);
  combo->setObjectName(QLatin1String(Name));
  combo->addItems(Items);
  return combo;
}

QCheckBox* NewCheckBox(QWidget* Parent, const char* Name) {
  auto* check = new QCheckBox(Parent);
  check->setObjectName(QLatin1String(Name));
  return check;
}

QRadioButton* NewRadio(QWidget* Parent, const char* Name) {
  auto* radio = new QRadioButton(Parent);
  radio->setObjectName(QLatin1String(Name));
  return radio;
}

QToolButton* NewBrowseButton(QWidget* Parent, const char* Name, const QString& Hint) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QLatin1String(Name));
  button->setText(QStringLiteral("..."));
  button->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
  button->setToolTip(Hint);
  return button;
}

QLabel* NewLink(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint) {
  auto* link = new QLabel(Parent);
  link->setObjectName(QLatin1String(Name));
  // The caption is HTML-escaped because it goes into rich text; the href is only a placeholder,
  // and callers act on linkActivated.
  link->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(Caption.toHtmlEscaped()));
  link->setTextFormat(Qt::RichText);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link->setToolTip(Hint);
  link->setStatusTip(Hint);
  return link;
}

// The item of `List` whose text equals `Text` (letter case as `Sensitivity` says), or none.
QListWidgetItem* FindItem(const QListWidget& List, const QString& Text,
                          Qt::CaseSensitivity Sensitivity) {
  for (int i = 0; i < List.count(); ++i)
    if (List.item(i)->text().compare(Text, Sensitivity) == 0) return List.item(i);
  return nullptr;
}

// Makes `Item` the only selected (and the current) item of `List`; none: no selection at all.
void SelectOnly(QListWidget& List, QListWidgetItem* Item) {
  List.clearSelection();
  // ClearAndSelect with a null item only clears. Setting the current row to -1 then drops the
  // current item as well, so selectedItems() comes back empty afterwards.
  List.setCurrentItem(Item, QItemSelectionModel::ClearAndSelect);
  if (!Item) List.setCurrentRow(-1, QItemSelectionModel::Clear);
}

// The item index of a combo box, or `Current` when nothing is chosen.
int IndexOf(const QComboBox& Combo, int Current) {
  // For example, a combo with nothing chosen (index -1) keeps the stored value 3 rather than
  // writing -1.
  return Combo.currentIndex() < 0 ? Current : Combo.currentIndex();
}

}  // namespace

// A Qt resource path, whose picture is shown for the default theme.
const QString TAppOptionsDockForm::WindowsPreviewResource =
    QStringLiteral(":/lumetra/images/WINDOWS_PREVIEW");

QString TAppOptionsDockForm::HelpAnchor(int Page) {
  // A page outside 0 to PageCount-1 gives an empty anchor.
  if (Page < 0 || Page >= PageCount) return {};
  return QLatin1String(Pages[Page].Anchor);
}

// Initialisers run in member declaration order, not in the order of this list. FTranslator must
// therefore be declared before every control that uses it, and OptionsSavedPanel before
// OptionsSavedTimer, which reads its Timer.
TAppOptionsDockForm::TAppOptionsDockForm(QWidget* Parent)
    : QWidget(Parent),
      TreeView(new QTreeWidget(this)),
      PageControl(new QTabWidget(this)),
      OptionsSavedPanel(new TOptionsSavedNotice(FTranslator.T("Options saved"),
                                                TOptionsSavedNotice::TPlacement::Centre, this)),
      OptionsSavedTimer(OptionsSavedPanel->Timer),
      AddMaskAction(new QAction(this)),
      RemoveMaskAction(new QAction(this)),
      UnselectSigningToolAction(new QAction(this)),
      AppIconLabel(new QLabel(this)),
      AppIconEdit(NewEdit(this, "AppIconEdit", 0)),
      AppIconBrowseButton(
          NewBrowseButton(this, "AppIconBrowseButton", FTranslator.T("Choose an ICO file"))),
      AppThemesListBox(new QListWidget(this)),
      ThemePreview(new QLabel(this)),
      AppNameEdit(NewEdit(this, "AppNameEdit", MaxInfoLength)),
      AppCompanyNameEdit(NewEdit(this, "AppCompanyNameEdit", MaxInfoLength)),
      AppFileDescEdit(NewEdit(this, "AppFileDescEdit", MaxInfoLength)),
      AppFileVersionEdit(NewEdit(this, "AppFileVersionEdit", MaxVersionLength)),
      AppInternalNameEdit(NewEdit(this, "AppInternalNameEdit", MaxInfoLength)),
      AppLegalCopyrightEdit(NewEdit(this, "AppLegalCopyrightEdit", MaxInfoLength)),
      AppLegalTrademarksEdit(NewEdit(this, "AppLegalTrademarksEdit", MaxInfoLength)),
      AppOrigFileNameEdit(NewEdit(this, "AppOrigFileNameEdit", MaxInfoLength)),
      AppProgramIDEdit(NewEdit(this, "AppProgramIDEdit", MaxInfoLength)),
      AppProductVersionEdit(NewEdit(this, "AppProductVersionEdit", MaxVersionLength)),
      AppCommentsEdit(NewEdit(this, "AppCommentsEdit", MaxInfoLength)),
      AppIndexEdit(NewEdit(this, "AppIndexEdit", 0)),
      AppIndexBrowseButton(
          NewBrowseButton(this, "AppIndexBrowseButton", FTranslator.T("Choose index.html"))),
      ExcludeMasksListBox(new QListWidget(this)),
      ExcludeMaskEdit(NewEdit(this, "ExcludeMaskEdit", 0)),
      RemoveMaskButton(new QPushButton(this)),
      AddMaskButton(new QPushButton(this)),
      Size360x640Radio(NewRadio(this, "Size360x640Radio")),
      Size640x480Radio(NewRadio(this, "Size640x480Radio")),
      Size800x600Radio(NewRadio(this, "Size800x600Radio")),
      Size1024x768Radio(NewRadio(this, "Size1024x768Radio")),
      CustomSizeRadio(NewRadio(this, "CustomSizeRadio")),
      AppWidthEdit(NewSpinEdit(this, "AppWidthEdit")),
      AppHeightEdit(NewSpinEdit(this, "AppHeightEdit")),
      AppMinWidthEdit(NewSpinEdit(this, "AppMinWidthEdit")),
      AppMinHeightEdit(NewSpinEdit(this, "AppMinHeightEdit")),
      AppMaxWidthEdit(NewSpinEdit(this, "AppMaxWidthEdit")),
      AppMaxHeightEdit(NewSpinEdit(this, "AppMaxHeightEdit")),
      AppWindowPosComboBox(
          NewComboBox(this, "AppWindowPosComboBox",
                      {FTranslator.T("Desktop center"), FTranslator.T("As designed")})),
      AppTopEdit(NewSpinEdit(this, "AppTopEdit")),
      AppLeftEdit(NewSpinEdit(this, "AppLeftEdit")),
      WindowPreviewButton(new QPushButton(this)),
      AppWindowStyleComboBox(NewComboBox(this, "AppWindowStyleComboBox",
                                         {FTranslator.T("Normal"), FTranslator.T("Full screen")})),
      AppWindowBorderComboBox(NewComboBox(
          this, "AppWindowBorderComboBox",
          {FTranslator.T("None"), FTranslator.T("Single"), FTranslator.T("Sizeable"),
           FTranslator.T("Dialog"), FTranslator.T("ToolWindow"), FTranslator.T("Size ToolWin")})),
      AppWindowOrderComboBox(NewComboBox(this, "AppWindowOrderComboBox",
                                         {FTranslator.T("Normal"), FTranslator.T("Stay on top")})),
      AppWindowStateComboBox(NewComboBox(this, "AppWindowStateComboBox",
                                         {FTranslator.T("Normal"), FTranslator.T("Maximized")})),
      ShowProgressBarCheckBox(NewCheckBox(this, "ShowProgressBarCheckBox")),
      OutputWin64CheckBox(NewCheckBox(this, "OutputWin64CheckBox")),
      OutputWin32CheckBox(NewCheckBox(this, "OutputWin32CheckBox")),
      AllowDebugCheckBox(NewCheckBox(this, "AllowDebugCheckBox")),
      AllowContextMenuCheckBox(NewCheckBox(this, "AllowContextMenuCheckBox")),
      AllowInstancesCheckBox(NewCheckBox(this, "AllowInstancesCheckBox")),
      DynamicAppTitleCheckBox(NewCheckBox(this, "DynamicAppTitleCheckBox")),
      AllowZoomCheckBox(NewCheckBox(this, "AllowZoomCheckBox")),
      SigningToolsListBox(new QListWidget(this)),
      UnselectSigningToolButton(new QPushButton(this)),
      ManageSigningToolsLink(NewLink(
          this, "ManageSigningToolsLink",
          FTranslator.T("Manage signing tools from the program options"),
          FTranslator.T("Press here to open the program options at the signing tools tab"))),
      IncludeEdgeInstallerCheckBox(NewCheckBox(this, "IncludeEdgeInstallerCheckBox")),
      InstallFormColorButton(new TColorButton(this)),
      InstallIndicatorColorComboBox(NewComboBox(this, "InstallIndicatorColorComboBox",
                                                {FTranslator.T("Black"), FTranslator.T("White")})),
      InstallIndicatorTypeComboBox(
          NewComboBox(this, "InstallIndicatorTypeComboBox",
                      {FTranslator.T("Momentum Dots"), FTranslator.T("Rotating Sector"),
                       FTranslator.T("Sector Ring")})),
      InstallerPreviewPanel(new QFrame(this)),
      InstallerActivityIndicator(new Shared::TActivityIndicator(InstallerPreviewPanel)),
      MoreInformationLink(
          NewLink(this, "MoreInformationLink", FTranslator.T("More information"),
                  FTranslator.T("Press here for more information about the optional Edge Runtime "
                                "installer"))),
      RequiredPasswordEdit(NewEdit(this, "RequiredPasswordEdit", 0)),
      JavascriptEditor(new QsciScintilla(this)),
      ArgumentsEdit(new QPlainTextEdit(this)),
      SetDefaultArgumentsLink(
          NewLink(this, "SetDefaultArgumentsLink", FTranslator.T("Set default arguments"),
                  FTranslator.T("Press here to establish the default value for this app option"))) {
  setObjectName(QStringLiteral("AppOptionsDockForm"));
  setAutoFillBackground(true);
  // The Base role fills the form's background with the palette's text-field colour rather than the
  // window colour.
  setBackgroundRole(QPalette::Base);

  // The tree of pages on the left, the pages (their tabs hidden at the first show) beside it.
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setItemsExpandable(false);
  TreeView->setIndentation(0);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView->setMaximumWidth(180);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setDocumentMode(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView);
  layout->addWidget(PageControl, 1);

  BuildInterfacePage();
  BuildInformationPage();
  BuildContentsPage();
  BuildWindowPage();
  BuildCompilationPage();
  BuildSigningToolPage();
  BuildEdgeInstallerPage();
  BuildSecurityPage();
  BuildJavascriptPage();
  BuildArgumentsPage();
  // Selecting a node shows its page through SetOptionTab.
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, &TAppOptionsDockForm::SetOptionTab);

  // The notice after a store, bold, on the page shown.
  QFont bold = OptionsSavedPanel->font();
  bold.setBold(true);
  OptionsSavedPanel->setFont(bold);
  OptionsSavedPanel->resize(200, 40);
  // The notice starts on the first page; SetOptionTab moves it to each page that is shown.
  OptionsSavedPanel->MoveToPage(PageControl->widget(InterfacePage));

  // Key preview: F1 anywhere in the form.
  qApp->installEventFilter(this);
}

TAppOptionsDockForm::~TAppOptionsDockForm() {
  // Takes out the application-wide filter that the constructor installed.
  qApp->removeEventFilter(this);
  FAppModuleRef = nullptr;
}

// --- Building the pages ---

QWidget* TAppOptionsDockForm::AddPage(int Page) {
  // Adds a page with a bold header, a tab and a tree node whose PageRole holds the page number.
  // The pages must be added in page-number order, because that number is later used as the tab
  // index.
  const char* const Caption = Pages[Page].Caption;
  const char* const Header = Pages[Page].Header;
  auto* page = new QWidget(PageControl);
  page->setObjectName(QStringLiteral("Page%1").arg(Page));
  auto* layout = new QVBoxLayout(page);
  auto* header = new QLabel(FTranslator.T(Header), page);
  header->setObjectName(QStringLiteral("HeaderLabel%1").arg(Page));
  QFont font = header->font();
  font.setBold(true);
  // The header font is 1.3 times the page font: 9 pt becomes 11.7 pt.
  font.setPointSizeF(font.pointSizeF() * 1.3);
  header->setFont(font);
  layout->addWidget(header);
  PageControl->addTab(page, FTranslator.T(Caption));

  auto* node = new QTreeWidgetItem(TreeView, {FTranslator.T(Caption)});
  node->setData(0, PageRole, Page);
  return page;
}

QGroupBox* TAppOptionsDockForm::AddGroup(QWidget* Page, const char* Caption, int Stretch) {
  auto* group = new QGroupBox(FTranslator.T(Caption), Page);
  // Relies on the page layout being the QVBoxLayout that AddPage made; a Stretch of 1 lets the
  // group take the spare height.
  static_cast<QVBoxLayout*>(Page->layout())->addWidget(group, Stretch);
  return group;
}

void TAppOptionsDockForm::EndPage(QWidget* Page) {
  // The final stretch pushes the groups to the top. The Javascript and Arguments pages leave it
  // out, and their groups stretch instead.
  static_cast<QVBoxLayout*>(Page->layout())->addStretch(1);
}

QLabel* TAppOptionsDockForm::AddTip(QWidget* Page, const QString& Text) {
  auto* tip = new QLabel(Text, Page);
  tip->setWordWrap(true);
  tip->setFrameShape(QFrame::StyledPanel);
  tip->setMargin(8);
  Page->layout()->addWidget(tip);
  return tip;
}

void TAppOptionsDockForm::BuildInterfacePage() {
  QWidget* page = AddPage(InterfacePage);

  QGroupBox* iconGroup = AddGroup(page, "Icon");
  auto* iconLayout = new QHBoxLayout(iconGroup);
  AppIconLabel->setObjectName(QStringLiteral("AppIconLabel"));
  AppIconLabel->setText(FTranslator.T("File path"));
  AppIconLabel->setToolTip(FTranslator.T(
      "Write here an icon path relative to your application file path or just use the explore "
      "button to choose an icon file."));
  AppIconLabel->setBuddy(AppIconEdit);
  iconLayout->addWidget(AppIconLabel);
  iconLayout->addWidget(AppIconEdit, 1);
  iconLayout->addWidget(AppIconBrowseButton);
  connect(AppIconBrowseButton, &QToolButton::clicked, this, &TAppOptionsDockForm::ChooseIconFile);

  QGroupBox* themeGroup = AddGroup(page, "Theme");
  auto* themeLayout = new QGridLayout(themeGroup);
  auto* themeLabel = new QLabel(FTranslator.T("Theme"), themeGroup);
  themeLabel->setBuddy(AppThemesListBox);
  AppThemesListBox->setObjectName(QStringLiteral("AppThemesListBox"));
  AppThemesListBox->setSortingEnabled(false);  // filled in sorted order
  ThemePreview->setObjectName(QStringLiteral("ThemePreview"));
  ThemePreview->setFixedSize(320, 240);
  themeLayout->addWidget(themeLabel, 0, 0);
  themeLayout->addWidget(AppThemesListBox, 1, 0);
  themeLayout->addWidget(ThemePreview, 1, 1);
  connect(AppThemesListBox, &QListWidget::itemSelectionChanged, this,
          &TAppOptionsDockForm::UpdateThemePreview);

  AddTip(page, FTranslator.T("You can provide here an ICO file to be used in the app executables. "
                             "The icon that you provide here is assigned to the app's compiled "
                             "executables, in the app's title bar, etc."));
  EndPage(page);
}

void TAppOptionsDockForm::BuildInformationPage() {
  QWidget* page = AddPage(InformationPage);
  QGroupBox* group = AddGroup(page, "Information");
  auto* form = new QFormLayout(group);
  const std::pair<const char*, QLineEdit*> fields[] = {
      {"App name", AppNameEdit},
      {"Company name", AppCompanyNameEdit},
      {"File description", AppFileDescEdit},
      {"File version (e.g. 1.0.0.0)", AppFileVersionEdit},
      {"Internal name", AppInternalNameEdit},
      {"Legal copyright", AppLegalCopyrightEdit},
      {"Legal trademarks", AppLegalTrademarksEdit},
      {"Original file name", AppOrigFileNameEdit},
      {"Program ID", AppProgramIDEdit},
      {"Product version (e.g. 1.0.0.0)", AppProductVersionEdit},
      {"Comments", AppCommentsEdit},
  };
  // Each caption is translated; the edits keep the maximum lengths set in the initialisers
  // (MaxInfoLength or MaxVersionLength).
  for (const auto& [caption, edit] : fields) form->addRow(FTranslator.T(caption), edit);
  EndPage(page);
}

void TAppOptionsDockForm::BuildContentsPage() {
  QWidget* page = AddPage(ContentsPage);

  QGroupBox* indexGroup = AddGroup(page, "App index");
  auto* indexLayout = new QHBoxLayout(indexGroup);
  auto* indexLabel = new QLabel(FTranslator.T("App index.html"), indexGroup);
  indexLabel->setBuddy(AppIndexEdit);
  indexLayout->addWidget(indexLabel);
  indexLayout->addWidget(AppIndexEdit, 1);
  indexLayout->addWidget(AppIndexBrowseButton);
  connect(AppIndexBrowseButton, &QToolButton::clicked, this, &TAppOptionsDockForm::ChooseIndexFile);

  QGroupBox* masksGroup = AddGroup(page, "Exclude masks");
  auto* masksLayout = new QGridLayout(masksGroup);
  auto* masksLabel = new QLabel(FTranslator.T("Exclude masks list"), masksGroup);
  masksLabel->setBuddy(ExcludeMasksListBox);
  ExcludeMasksListBox->setObjectName(QStringLiteral("ExcludeMasksListBox"));
  // Several masks can be selected at once, and RemoveMaskActionExecute removes all of them.
  ExcludeMasksListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ExcludeMaskEdit->setPlaceholderText(FTranslator.T("Type your file mask here"));
  InitAction(*AddMaskAction, "AddMaskAction", FTranslator.T("Add"),
             FTranslator.T("Press here to add the typed file mask to the list"));
  InitAction(*RemoveMaskAction, "RemoveMaskAction", FTranslator.T("Remove"),
             FTranslator.T("Press here to remove the selected file masks from the list"));
  InitActionButton(*AddMaskButton, "AddMaskButton", *AddMaskAction);
  InitActionButton(*RemoveMaskButton, "RemoveMaskButton", *RemoveMaskAction);
  masksLayout->addWidget(masksLabel, 0, 0, 1, 3);
  masksLayout->addWidget(ExcludeMasksListBox, 1, 0, 1, 3);
  masksLayout->addWidget(ExcludeMaskEdit, 2, 0);
  masksLayout->addWidget(RemoveMaskButton, 2, 1);
  masksLayout->addWidget(AddMaskButton, 2, 2);
  connect(AddMaskAction, &QAction::triggered, this, &TAppOptionsDockForm::AddMaskActionExecute);
  connect(RemoveMaskAction, &QAction::triggered, this,
          &TAppOptionsDockForm::RemoveMaskActionExecute);
  connect(ExcludeMaskEdit, &QLineEdit::textChanged, this, &TAppOptionsDockForm::UpdateMaskActions);
  // Enter adds the mask only while the Add action is enabled, that is, while the edit holds more
  // than spaces.
  connect(ExcludeMaskEdit, &QLineEdit::returnPressed, this, [this] {
    if (AddMaskAction->isEnabled()) AddMaskAction->trigger();
  });
  connect(ExcludeMasksListBox, &QListWidget::itemSelectionChanged, this,
          &TAppOptionsDockForm::UpdateMaskActions);
  // Sets the starting state: both actions are disabled on an empty edit and an empty list.
  UpdateMaskActions();

  AddTip(page, FTranslator.T("You can indicate here the files that can be present in your app's "
                             "index.html directory, but, you don't want to be included in your "
                             "app's executables. Examples of exclude masks can be: *.exe or "
                             "SomeFileName.txt"));
  EndPage(page);
}

void TAppOptionsDockForm::BuildWindowPage() {
  QWidget* page = AddPage(WindowPage);

  QGroupBox* sizeGroup = AddGroup(page, "Size");
  auto* sizeLayout = new QGridLayout(sizeGroup);
  FSizeRadios = new QButtonGroup(this);
  QRadioButton* const presets[] = {Size360x640Radio, Size640x480Radio, Size800x600Radio,
                                   Size1024x768Radio};
  const char* const presetCaptions[] = {"360 x 640 ", "640 x 480", "800 x 600", "1024 x 768"};
  // Each radio's lambda copies its own preset by value, so nothing refers to the loop after it
  // ends.
  for (int i = 0; i < 4; ++i) {
    presets[i]->setText(FTranslator.T(presetCaptions[i]));
    FSizeRadios->addButton(presets[i]);
    sizeLayout->addWidget(presets[i], 0, i);
    const TSizePreset preset = SizePresets[i];
    // toggled also fires with false on the radio being unchecked, and only the radio being checked
    // acts.
    connect(presets[i], &QRadioButton::toggled, this, [this, preset](bool Checked) {
      if (Checked) SizePresetChosen(preset.Width, preset.Height);
    });
  }
  CustomSizeRadio->setText(FTranslator.T("Custom size"));
  FSizeRadios->addButton(CustomSizeRadio);
  sizeLayout->addWidget(CustomSizeRadio, 0, 4);
  // The edits follow Custom both ways, because toggled fires on checking and on unchecking.
  connect(CustomSizeRadio, &QRadioButton::toggled, this, &TAppOptionsDockForm::UpdateSizeFields);
  const auto addPair = [&](int Row, const char* First, QSpinBox* FirstEdit, const char* Second,
                           QSpinBox* SecondEdit) {
    // Lays out one row in columns 0 to 4: the first caption, its edit, an x, the second caption
    // and its edit.
    sizeLayout->addWidget(new QLabel(FTranslator.T(First), sizeGroup), Row, 0);
    sizeLayout->addWidget(FirstEdit, Row, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("x"), sizeGroup), Row, 2, Qt::AlignCenter);
    sizeLayout->addWidget(new QLabel(FTranslator.T(Second), sizeGroup), Row, 3);
    sizeLayout->addWidget(SecondEdit, Row, 4);
  };
  addPair(1, "Width", AppWidthEdit, "Height", AppHeightEdit);
  addPair(2, "Min. width", AppMinWidthEdit, "Min. height", AppMinHeightEdit);
  addPair(3, "Max. width", AppMaxWidthEdit, "Max. height", AppMaxHeightEdit);

  QGroupBox* positionGroup = AddGroup(page, "Position");
  auto* positionLayout = new QFormLayout(positionGroup);
  positionLayout->addRow(FTranslator.T("Style"), AppWindowPosComboBox);
  positionLayout->addRow(FTranslator.T("Top"), AppTopEdit);
  positionLayout->addRow(FTranslator.T("Left"), AppLeftEdit);
  WindowPreviewButton->setObjectName(QStringLiteral("WindowPreviewButton"));
  WindowPreviewButton->setText(FTranslator.T("Window preview"));
  WindowPreviewButton->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview")));
  // autoDefault is off, so the button does not become a default button when it takes focus.
  WindowPreviewButton->setAutoDefault(false);
  positionLayout->addRow(WindowPreviewButton);
  connect(WindowPreviewButton, &QPushButton::clicked, this,
          &TAppOptionsDockForm::ShowWindowPreview);

  QGroupBox* optionsGroup = AddGroup(page, "Options");
  auto* optionsLayout = new QFormLayout(optionsGroup);
  optionsLayout->addRow(FTranslator.T("Style"), AppWindowStyleComboBox);
  optionsLayout->addRow(FTranslator.T("Border"), AppWindowBorderComboBox);
  optionsLayout->addRow(FTranslator.T("Order"), AppWindowOrderComboBox);
  optionsLayout->addRow(FTranslator.T("State"), AppWindowStateComboBox);
  ShowProgressBarCheckBox->setText(FTranslator.T("Show browser progress bar"));
  optionsLayout->addRow(ShowProgressBarCheckBox);
  EndPage(page);
}

void TAppOptionsDockForm::BuildCompilationPage() {
  QWidget* page = AddPage(CompilationPage);
  QGroupBox* group = AddGroup(page, "Flags");
  auto* flags = new QVBoxLayout(group);
  const std::pair<QCheckBox*, const char*> boxes[] = {
      {OutputWin64CheckBox, "Output executables for Microsoft Windows 64 bits"},
      {OutputWin32CheckBox, "Output executables for Microsoft Windows 32 bits"},
      {AllowDebugCheckBox, "Allow to debug the app with the Developer Console (F12)"},
      {AllowContextMenuCheckBox, "Allow the contextual menu in the app's pages / views"},
      {AllowInstancesCheckBox, "Allow to run multiple instances of the app's executables"},
      {DynamicAppTitleCheckBox, "Change the app's window title using the HTML title tag"},
      {AllowZoomCheckBox, "Allow the user to change the zoom of the app browser"},
  };
  // The boxes were created without text, and their captions are set here.
  for (const auto& [box, caption] : boxes) {
    box->setText(FTranslator.T(caption));
    flags->addWidget(box);
  }
  EndPage(page);
}

void TAppOptionsDockForm::BuildSigningToolPage() {
  QWidget* page = AddPage(SigningToolPage);
  QGroupBox* group = AddGroup(page, "Signing tools");
  auto* grid = new QGridLayout(group);
  auto* label = new QLabel(FTranslator.T("Configured signing tools"), group);
  label->setBuddy(SigningToolsListBox);
  SigningToolsListBox->setObjectName(QStringLiteral("SigningToolsListBox"));
  // At most one tool can be selected; StoreSigningTool takes its name, or an empty string when
  // none is selected.
  SigningToolsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  InitAction(*UnselectSigningToolAction, "UnselectSigningToolAction", FTranslator.T("Unselect"),
             FTranslator.T("Press here to unselect the selected signing tool"));
  InitActionButton(*UnselectSigningToolButton, "UnselectSigningToolButton",
                   *UnselectSigningToolAction);
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addWidget(SigningToolsListBox, 1, 0, 1, 2);
  grid->addWidget(ManageSigningToolsLink, 2, 0);
  grid->addWidget(UnselectSigningToolButton, 2, 1, Qt::AlignRight);
  connect(UnselectSigningToolAction, &QAction::triggered, this,
          &TAppOptionsDockForm::UnselectSigningToolActionExecute);
  connect(SigningToolsListBox, &QListWidget::itemSelectionChanged, this,
          &TAppOptionsDockForm::UpdateSigningToolActions);
  // The form only emits a signal, which TAppModule forwards to the open-apps list's handler.
  connect(ManageSigningToolsLink, &QLabel::linkActivated, this,
          [this] { emit ManageSigningToolsRequested(); });
  // Starts disabled, because nothing is selected yet.
  UpdateSigningToolActions();

  AddTip(page, FTranslator.T("Above you can see the configured signing tools and you can select "
                             "one of them to use it to sign your app's executables. If you see "
                             "the above list empty, then you must configure some signing tool "
                             "from the program options."));
  EndPage(page);
}

void TAppOptionsDockForm::BuildEdgeInstallerPage() {
  QWidget* page = AddPage(EdgeInstallerPage);
  QGroupBox* group = AddGroup(page, "Edge installer");
  auto* grid = new QGridLayout(group);
  IncludeEdgeInstallerCheckBox->setText(
      FTranslator.T("Include the Edge Runtime with the compiled executables"));
  InstallFormColorButton->setObjectName(QStringLiteral("InstallFormColorButton"));
  InstallFormColorButton->setText(FTranslator.T("Installing progress color"));
  grid->addWidget(IncludeEdgeInstallerCheckBox, 0, 0, 1, 2);
  grid->addWidget(InstallFormColorButton, 1, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel(FTranslator.T("Installing indicator color"), group), 2, 0);
  grid->addWidget(InstallIndicatorColorComboBox, 2, 1);
  grid->addWidget(new QLabel(FTranslator.T("Installing indicator type"), group), 3, 0);
  grid->addWidget(InstallIndicatorTypeComboBox, 3, 1);

  // The installer's window as the compiled app shows it.
  InstallerPreviewPanel->setObjectName(QStringLiteral("InstallerPreviewPanel"));
  InstallerPreviewPanel->setFixedSize(80, 80);
  InstallerPreviewPanel->setAutoFillBackground(true);
  // Its own role: the form's children would paint the form's window colour.
  InstallerPreviewPanel->setBackgroundRole(QPalette::Window);
  InstallerActivityIndicator->setObjectName(QStringLiteral("InstallerActivityIndicator"));
  // This starting look is replaced by UpdateInstallingControls with the combos' colour and type
  // once the options load.
  InstallerActivityIndicator->SetIndicatorColor(Shared::TActivityIndicatorColor::White);
  InstallerActivityIndicator->SetIndicatorSize(Shared::TActivityIndicatorSize::XLarge);
  InstallerActivityIndicator->move(8, 8);
  InstallerActivityIndicator->SetAnimate(true);
  // The preview spans the four control rows in column 2.
  grid->addWidget(InstallerPreviewPanel, 0, 2, 4, 1, Qt::AlignCenter);
  grid->addWidget(MoreInformationLink, 4, 0, 1, 3);
  EndPage(page);

  connect(IncludeEdgeInstallerCheckBox, &QCheckBox::toggled, this,
          &TAppOptionsDockForm::IncludeEdgeInstallerChanged);
  // The colour and both combos repaint the preview on every change.
  connect(InstallFormColorButton, &TColorButton::Changed, this,
          &TAppOptionsDockForm::UpdateInstallingControls);
  connect(InstallIndicatorColorComboBox, &QComboBox::currentIndexChanged, this,
          &TAppOptionsDockForm::UpdateInstallingControls);
  connect(InstallIndicatorTypeComboBox, &QComboBox::currentIndexChanged, this,
          &TAppOptionsDockForm::UpdateInstallingControls);
  // Opens the installer help topic without an anchor.
  connect(MoreInformationLink, &QLabel::linkActivated, this,
          [this] { ShowHelp(QLatin1String(EdgeInstallerHelpTopic), QString()); });
  // The three dependent controls take their enabled state from the check box right away.
  IncludeEdgeInstallerChanged();
}

void TAppOptionsDockForm::BuildSecurityPage() {
  QWidget* page = AddPage(SecurityPage);
  QGroupBox* group = AddGroup(page, "Password");
  auto* form = new QFormLayout(group);
  // Typed characters are masked on screen; Password stores the text exactly as typed.
  RequiredPasswordEdit->setEchoMode(QLineEdit::Password);
  form->addRow(FTranslator.T("Required password"), RequiredPasswordEdit);
  EndPage(page);
}

void TAppOptionsDockForm::BuildJavascriptPage() {
  QWidget* page = AddPage(JavascriptPage);
  // Stretch 1 lets the editor's group take the page's spare height, so the page gets no EndPage.
  QGroupBox* group = AddGroup(page, "Javascript", 1);
  auto* layout = new QVBoxLayout(group);
  SetUpJavascriptEditor();
  layout->addWidget(JavascriptEditor);
  AddTip(page, FTranslator.T("In some situations you can need to execute certain Javascript code "
                             "when the webview is loaded even if your app redirect to an external "
                             "website: you can use the above editor to place the Javascript code "
                             "to be executed even in that case. Press the F1 key for more "
                             "information and details."));
}

void TAppOptionsDockForm::SetUpJavascriptEditor() {
  JavascriptEditor->setObjectName(QStringLiteral("JavascriptEditor"));
  // The one pixel-sized fixed font that every style below uses.
  const QFont font =
      FixedFontOfPixels({QStringLiteral("Courier New")}, ScriptFontPixels, *JavascriptEditor);

  // Comments grey, identifiers navy, keywords blue (not bold), numbers purple, strings green,
  // operators 20123 (stored colours, 0x00BBGGRR).
  auto* lexer = new QsciLexerJavaScript(JavascriptEditor);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  const QColor grey = EditorColor(0x808080);
  const QColor navy = EditorColor(0x800000);
  const QColor blue = EditorColor(0xFF0000);
  const QColor purple = EditorColor(0x800080);
  const QColor green = EditorColor(0x008000);
  // The numbers are QsciLexerJavaScript's style ids; any style not listed keeps the lexer's
  // default colour.
  const std::pair<int, QColor> styles[] = {
      {QsciLexerJavaScript::Comment, grey},
      {QsciLexerJavaScript::CommentLine, grey},
      {QsciLexerJavaScript::CommentDoc, grey},
      {QsciLexerJavaScript::CommentLineDoc, grey},
      {QsciLexerJavaScript::CommentDocKeyword, grey},
      {QsciLexerJavaScript::CommentDocKeywordError, grey},
      {QsciLexerJavaScript::Identifier, navy},
      {QsciLexerJavaScript::Keyword, blue},
      {QsciLexerJavaScript::KeywordSet2, blue},
      {QsciLexerJavaScript::GlobalClass, blue},
      {QsciLexerJavaScript::Number, purple},
      {QsciLexerJavaScript::DoubleQuotedString, green},
      {QsciLexerJavaScript::SingleQuotedString, green},
      {QsciLexerJavaScript::UnclosedString, green},
      {QsciLexerJavaScript::RawString, green},
      {QsciLexerJavaScript::Regex, green},
      {QsciLexerJavaScript::Operator, EditorColor(ScriptOperatorColor)},
  };
  for (const auto& [style, colour] : styles) {
    lexer->setColor(colour, style);
    lexer->setFont(font, style);  // the same font everywhere: nothing bold
  }
  JavascriptEditor->setLexer(lexer);

  // No gutter, no right margin, no folding; automatic indent, spaces for tabs, smart tabs,
  // scrolling past the line end.
  for (int margin = 0; margin < 5; ++margin) JavascriptEditor->setMarginWidth(margin, 0);
  JavascriptEditor->setEdgeMode(QsciScintilla::EdgeNone);
  JavascriptEditor->setFolding(QsciScintilla::NoFoldStyle);
  JavascriptEditor->setAutoIndent(true);
  JavascriptEditor->setIndentationsUseTabs(false);
  JavascriptEditor->setTabIndents(true);
  JavascriptEditor->setBackspaceUnindents(true);
  JavascriptEditor->setTabWidth(2);
  JavascriptEditor->setIndentationWidth(2);
  // The horizontal scroll width grows with the longest line shown, so long lines can be scrolled
  // to their end.
  JavascriptEditor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
  // UTF-8 mode, so the script keeps any non-Latin characters.
  JavascriptEditor->setUtf8(true);
}

void TAppOptionsDockForm::BuildArgumentsPage() {
  QWidget* page = AddPage(ArgumentsPage);
  QGroupBox* group = AddGroup(page, "Arguments", 1);
  auto* layout = new QVBoxLayout(group);
  ArgumentsEdit->setObjectName(QStringLiteral("ArgumentsEdit"));
  layout->addWidget(ArgumentsEdit);
  layout->addWidget(SetDefaultArgumentsLink, 0, Qt::AlignRight);
  connect(SetDefaultArgumentsLink, &QLabel::linkActivated, this,
          [this] { ArgumentsEdit->setPlainText(QString(Shared::DefaultBrowserArguments)); });
  AddTip(page, FTranslator.T("The program sets here certain flags of the browser that runs your "
                             "app; you can change them or add others. This option is meant for "
                             "advanced users: unless you know exactly what you are doing, leave "
                             "the value as it is. Press the F1 key for more information and "
                             "details."));
}

// --- The first show ---

void TAppOptionsDockForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The Options panel is offered only for an app that has a project file: a show before that
  // is the dock host laying out a new app's panels, and filling the controls then would keep
  // what the app held before its first save.
  if (!FLoaded && FAppModuleRef && !FAppModuleRef->FilePath().isEmpty()) LoadOptionsFromApp();
  // The load check above runs on every show until it has loaded, while FormShow runs only at the
  // first show.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TAppOptionsDockForm::FormShow() {
  HidePageTabs();
  SelectFirstOption();
}

void TAppOptionsDockForm::HidePageTabs() {
  // The tab bar stays hidden from the first show on, and the tree switches the pages instead.
  PageControl->tabBar()->hide();
  // Each page gets this form as its event filter, so clicks on it reach the MouseButtonPress case.
  for (int i = 0; i < PageControl->count(); ++i) PageControl->widget(i)->installEventFilter(this);
}

void TAppOptionsDockForm::SelectFirstOption() {
  TreeView->expandAll();
  if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) {
    TreeView->setCurrentItem(first);
    first->setSelected(true);
  }
  // Called even when the tree has no node, in which case it returns at once.
  SetOptionTab();
}

void TAppOptionsDockForm::ShowOptionsPanel() {
  // Without an app or its dock host there is no panel to show.
  if (!FAppModuleRef || !FAppModuleRef->DockForm()) return;
  FAppModuleRef->DockForm()->AppOptionsDockPanel()->ShowPanel();
}

// Watches both qApp, for F1, and the page widgets, for clicks. Only the handled F1 returns true,
// which keeps that key from reaching the focused widget.
bool TAppOptionsDockForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(Event);
      auto* widget = qobject_cast<QWidget*>(Watched);
      // Only a real F1 release on a widget counts; auto-repeat releases are ignored.
      if (key->key() != Qt::Key_F1 || key->isAutoRepeat() || !widget) break;
      // The filter sees every widget in the application, so keys outside this form pass through.
      if (widget != this && !isAncestorOf(widget)) break;
      const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
      if (selected.isEmpty()) break;
      // With the Window node selected (PageRole 3), the anchor is #window-options, and the event
      // is consumed.
      ShowHelp(QLatin1String(HelpTopic), HelpAnchor(selected.first()->data(0, PageRole).toInt()));
      return true;
    }
    case QEvent::MouseButtonPress:
      // A click on a page itself brings the app's Options panel forward.
      if (auto* page = qobject_cast<QWidget*>(Watched);
          page && page != OptionsSavedPanel && PageControl->indexOf(page) >= 0)
        ShowOptionsPanel();
      break;
    default:
      break;
  }
  // Every event except the handled F1 goes on to its target.
  return QWidget::eventFilter(Watched, Event);
}

void TAppOptionsDockForm::SetOptionTab() {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  if (selected.isEmpty()) return;
  // The node's PageRole is the tab index that AddPage gave it.
  const int page = selected.first()->data(0, PageRole).toInt();
  PageControl->setCurrentIndex(page);
  // The notice moves with the page, so it appears on whichever page is visible.
  OptionsSavedPanel->MoveToPage(PageControl->widget(page));
}

// --- Loading ---

QString TAppOptionsDockForm::DisplayPath(const QString& StoredPath) const {
  // The path is shown whether or not the project file is (still) on disk: a field shown empty
  // would store the path away at the next save.
  const QString& filePath = FAppModuleRef->FilePath();
  // Needs FAppModuleRef, which every caller checks first. A stored path is resolved against the
  // project file, and with no file, or an empty path, the text is shown unchanged.
  if (StoredPath.isEmpty() || filePath.isEmpty()) return StoredPath;
  return TProjectFile::ResolvePath(StoredPath, filePath);
}

QString TAppOptionsDockForm::GetIconDisplayPath() const {
  return DisplayPath(FAppModuleRef->Data().IcoPath);
}

QString TAppOptionsDockForm::GetIndexDisplayPath() const {
  return DisplayPath(FAppModuleRef->IndexHtmlFilePath());
}

void TAppOptionsDockForm::LoadOptionsFromApp() {
  if (!FAppModuleRef) return;
  // Set before the controls are filled, so neither the show handler nor SaveOptionsToApp loads a
  // second time.
  FLoaded = true;
  const TProjectFileData& d = FAppModuleRef->Data();
  AppIconEdit->setText(GetIconDisplayPath());
  AppIndexEdit->setText(GetIndexDisplayPath());

  AppNameEdit->setText(d.AppName);
  AppCompanyNameEdit->setText(d.CompanyName);
  AppFileDescEdit->setText(d.FileDescription);
  AppFileVersionEdit->setText(d.FileVersion);
  AppInternalNameEdit->setText(d.InternalName);
  AppLegalCopyrightEdit->setText(d.LegalCopyright);
  AppLegalTrademarksEdit->setText(d.LegalTrademarks);
  AppOrigFileNameEdit->setText(d.OriginalFileName);
  AppProgramIDEdit->setText(d.ProgramID);
  AppProductVersionEdit->setText(d.ProductVersion);
  AppCommentsEdit->setText(d.Comments);

  IncludeEdgeInstallerCheckBox->setChecked(d.IncludeEdgeInstaller);
  AllowDebugCheckBox->setChecked(d.AllowDebug);
  AllowContextMenuCheckBox->setChecked(d.AllowContextMenu);

  // Custom is checked first; SyncSizeRadios at the end moves the check to a preset when width and
  // height match one, and that preset's handler writes the same numbers back.
  CustomSizeRadio->setChecked(true);
  AppWidthEdit->setValue(d.Width);
  AppHeightEdit->setValue(d.Height);
  AppMinWidthEdit->setValue(d.MinWidth);
  AppMinHeightEdit->setValue(d.MinHeight);
  AppMaxWidthEdit->setValue(d.MaxWidth);
  AppMaxHeightEdit->setValue(d.MaxHeight);
  AppTopEdit->setValue(d.Top);
  AppLeftEdit->setValue(d.Left);

  AppWindowStyleComboBox->setCurrentIndex(d.WindowStyle);
  AppWindowOrderComboBox->setCurrentIndex(d.WindowOrder);
  AppWindowStateComboBox->setCurrentIndex(d.WindowState);
  AppWindowBorderComboBox->setCurrentIndex(d.WindowBorder);
  AppWindowPosComboBox->setCurrentIndex(d.WindowPosition);

  ShowProgressBarCheckBox->setChecked(d.ShowBrowserProgressBar);
  OutputWin32CheckBox->setChecked(d.OutputWin32);
  // Win64 is also checked when neither flag is set, so at least one output shows as chosen: false
  // and false shows Win64 on.
  OutputWin64CheckBox->setChecked(d.OutputWin64 || !d.OutputWin32);
  AllowInstancesCheckBox->setChecked(d.AllowInstances);
  DynamicAppTitleCheckBox->setChecked(d.DynamicAppTitle);
  AllowZoomCheckBox->setChecked(d.AllowZoom);

  InstallFormColorButton->SetValue(d.EdgeInstallFormColor);
  InstallIndicatorColorComboBox->setCurrentIndex(d.EdgeInstallIndicatorColor);
  InstallIndicatorTypeComboBox->setCurrentIndex(d.EdgeInstallIndicatorType);
  // toggled does not fire when the state is unchanged, so the dependent controls' enabled state is
  // set explicitly here.
  IncludeEdgeInstallerChanged();

  RequiredPasswordEdit->setText(d.Password);
  JavascriptEditor->setText(d.WebviewJavascript);
  ArgumentsEdit->setPlainText(d.WebviewArguments);

  LoadSigningTools();
  // Masks are added to what the list already holds, and those already listed (ignoring case) are
  // skipped.
  LoadExcludeMasks(d.ExcludeMasks);
  LoadThemes(d.Theme);
  UpdateInstallingControls();
  SyncSizeRadios();
  UpdateThemePreview();
}

// The list is rebuilt from the program's configured tools on each load, and then the app's tool is
// selected.
void TAppOptionsDockForm::LoadSigningTools() {
  SigningToolsListBox->clear();
  // Without a program configuration the list stays empty and no tool is selected.
  if (Shared::ProgramConfig)
    for (const Shared::TSigningTool& tool :
         Shared::TSigningTools::ReadAll(Shared::ProgramConfig->SigningTools->SigningTools))
      SigningToolsListBox->addItem(tool.Name);
  // The app's tool by its exact name, as the compiler finds it: "Sign" and "sign" are two tools.
  const QString& name = FAppModuleRef->Data().SigningToolName;
  QListWidgetItem* chosen = nullptr;
  // An empty list or an empty stored name selects nothing.
  if (SigningToolsListBox->count() > 0 && !name.isEmpty())
    chosen = FindItem(*SigningToolsListBox, name, Qt::CaseSensitive);
  SelectOnly(*SigningToolsListBox, chosen);
  UpdateSigningToolActions();
}

void TAppOptionsDockForm::LoadExcludeMasks(const QString& ExcludeMasks) {
  // Whitespace-only text adds nothing. Otherwise the text is split at ';', so *.exe;notes.txt
  // gives two items.
  if (ExcludeMasks.trimmed().isEmpty()) return;
  for (const QString& mask : Shared::TStrUtils::ExplodeStrings(QStringLiteral(";"), ExcludeMasks))
    if (!FindItem(*ExcludeMasksListBox, mask, Qt::CaseInsensitive))
      ExcludeMasksListBox->addItem(mask);
  UpdateMaskActions();
}

void TAppOptionsDockForm::LoadThemes(const QString& Theme) {
  QStringList themes;
  Shared::TStylesUtils::GetAvailables(themes, true);
  AppThemesListBox->clear();
  AppThemesListBox->addItems(themes);
  // A theme that is empty or not in the list leaves no selection; SaveOptionsToApp then stores the
  // default theme.
  SelectOnly(*AppThemesListBox, FindItem(*AppThemesListBox, Theme, Qt::CaseInsensitive));
}

void TAppOptionsDockForm::UpdateThemePreview() {
  const QList<QListWidgetItem*> selected = AppThemesListBox->selectedItems();
  if (selected.isEmpty()) return;
  const QString theme = selected.first()->text();
  // The default theme shows a fixed picture from resources instead of a drawn preview.
  if (theme == QLatin1String(TProjectFileData::DefaultTheme)) {
    ThemePreview->setPixmap(QPixmap(WindowsPreviewResource));
    return;
  }
  try {
    Shared::TStylesUtils::DrawThemePreview(theme, *ThemePreview);
  } catch (const Shared::TStylesUtilsError&) {
    // A name of no style: the picture stays as it was.
  }
}

// Paints the installer preview from the colour button and the two indicator combos.
void TAppOptionsDockForm::UpdateInstallingControls() {
  QPalette colours = InstallerPreviewPanel->palette();
  const QColor colour = Shared::ColorToQColor(InstallFormColorButton->Value());
  // An invalid colour falls back to the form's own window colour.
  colours.setColor(QPalette::Window, colour.isValid() ? colour : palette().color(QPalette::Window));
  InstallerPreviewPanel->setPalette(colours);
  InstallerActivityIndicator->SetStoredColor(InstallIndicatorColorComboBox->currentIndex());
  InstallerActivityIndicator->SetStoredType(InstallIndicatorTypeComboBox->currentIndex());
}

// The colour and indicator controls can be used only while the installer is included, but
// SaveOptionsToApp stores their values either way.
void TAppOptionsDockForm::IncludeEdgeInstallerChanged() {
  const bool included = IncludeEdgeInstallerCheckBox->isChecked();
  InstallFormColorButton->setEnabled(included);
  InstallIndicatorColorComboBox->setEnabled(included);
  InstallIndicatorTypeComboBox->setEnabled(included);
}

// --- Storing ---

void TAppOptionsDockForm::SaveOptionsToApp() {
  if (!FAppModuleRef) return;
  // Never-filled controls would store blanks over the app.
  if (!FLoaded) LoadOptionsFromApp();
  // Starts from the app's data, so fields that have no control keep their values.
  TProjectFileData d = FAppModuleRef->Data();
  const QString icon = AppIconEdit->text();
  d.IcoPath =
      icon.isEmpty() ? QString() : TProjectFile::ToStoredPath(icon, FAppModuleRef->FilePath());

  d.AppName = AppNameEdit->text();
  // An empty name is replaced by the translated "New app".
  if (d.AppName.isEmpty()) d.AppName = FTranslator.T("New app");

  d.CompanyName = AppCompanyNameEdit->text();
  d.FileDescription = AppFileDescEdit->text();
  d.FileVersion = AppFileVersionEdit->text();
  d.InternalName = AppInternalNameEdit->text();
  d.LegalCopyright = AppLegalCopyrightEdit->text();
  d.LegalTrademarks = AppLegalTrademarksEdit->text();
  d.OriginalFileName = AppOrigFileNameEdit->text();
  d.ProgramID = AppProgramIDEdit->text();
  d.ProductVersion = AppProductVersionEdit->text();
  d.Comments = AppCommentsEdit->text();

  const QString index = AppIndexEdit->text();
  // A path typed without its folder is taken in the project's folder, as the icon's is.
  if (index.isEmpty())
    d.IndexHtmlFilePath.clear();
  else if (FAppModuleRef->FilePath().isEmpty())
    d.IndexHtmlFilePath = QFileInfo(index).absoluteFilePath();
  else
    d.IndexHtmlFilePath = TProjectFile::ResolvePath(index, FAppModuleRef->FilePath());
  // The preview's folder follows the new start page at once, without waiting for StartPreview:
  // /apps/demo/index.html gives /apps/demo/.
  if (!index.isEmpty() && FAppModuleRef->AppIndexDockForm())
    if (Browser::TBrowserForm* browser = FAppModuleRef->AppIndexDockForm()->BrowserForm()) {
      QString folder = QFileInfo(d.IndexHtmlFilePath).path();
      if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
      browser->SetAppDirPath(folder);
    }

  d.IncludeEdgeInstaller = IncludeEdgeInstallerCheckBox->isChecked();
  d.AllowDebug = AllowDebugCheckBox->isChecked();
  d.AllowContextMenu = AllowContextMenuCheckBox->isChecked();
  d.DynamicAppTitle = DynamicAppTitleCheckBox->isChecked();
  d.AllowZoom = AllowZoomCheckBox->isChecked();

  d.Width = AppWidthEdit->value();
  d.Height = AppHeightEdit->value();
  d.MinWidth = AppMinWidthEdit->value();
  d.MinHeight = AppMinHeightEdit->value();
  d.MaxWidth = AppMaxWidthEdit->value();
  d.MaxHeight = AppMaxHeightEdit->value();
  d.Top = AppTopEdit->value();
  d.Left = AppLeftEdit->value();

  // IndexOf keeps the stored value for any combo with no selection.
  d.WindowStyle = IndexOf(*AppWindowStyleComboBox, d.WindowStyle);
  d.WindowOrder = IndexOf(*AppWindowOrderComboBox, d.WindowOrder);
  d.WindowState = IndexOf(*AppWindowStateComboBox, d.WindowState);
  d.WindowBorder = IndexOf(*AppWindowBorderComboBox, d.WindowBorder);
  d.WindowPosition = IndexOf(*AppWindowPosComboBox, d.WindowPosition);

  d.ShowBrowserProgressBar = ShowProgressBarCheckBox->isChecked();
  d.OutputWin32 = OutputWin32CheckBox->isChecked();
  d.OutputWin64 = OutputWin64CheckBox->isChecked();
  d.AllowInstances = AllowInstancesCheckBox->isChecked();

  d.Password = RequiredPasswordEdit->text();

  d.EdgeInstallFormColor = InstallFormColorButton->Value();
  d.EdgeInstallIndicatorColor =
      IndexOf(*InstallIndicatorColorComboBox, d.EdgeInstallIndicatorColor);
  d.EdgeInstallIndicatorType = IndexOf(*InstallIndicatorTypeComboBox, d.EdgeInstallIndicatorType);

  const QList<QListWidgetItem*> theme = AppThemesListBox->selectedItems();
  d.Theme =
      theme.isEmpty() ? QString::fromLatin1(TProjectFileData::DefaultTheme) : theme.first()->text();

  d.WebviewJavascript = JavascriptEditor->text();
  d.WebviewArguments = ArgumentsEdit->toPlainText();

  // Writes into d's field through the reference.
  StoreSigningTool(d.SigningToolName);
  d.ExcludeMasks = StoreExcludeMasks();

  // SetData marks the app modified only when something differs; the next call marks it modified in
  // every case.
  FAppModuleRef->SetData(d);
  FAppModuleRef->SetIsModified(true);
}

void TAppOptionsDockForm::StoreSigningTool(QString& SigningToolName) const {
  const QList<QListWidgetItem*> selected = SigningToolsListBox->selectedItems();
  // The first selected name, or an empty string when none is selected.
  SigningToolName = selected.isEmpty() ? QString() : selected.first()->text();
}

QString TAppOptionsDockForm::StoreExcludeMasks() const {
  QStringList masks;
  for (int i = 0; i < ExcludeMasksListBox->count(); ++i)
    masks << ExcludeMasksListBox->item(i)->text();
  // Joined with the same ';' that LoadExcludeMasks splits on, in list order.
  return Shared::TStrUtils::ImplodeStrings(QStringLiteral(";"), masks);
}

void TAppOptionsDockForm::SaveOptionsFromMainForm() {
  SaveOptionsToApp();
  // The notice appears once the store has finished.
  OptionsSavedPanel->ShowNotice();
}

// --- The notice ---

void TAppOptionsDockForm::HideOptionsSavedPanel() { OptionsSavedPanel->HideNotice(); }

// --- Masks ---

void TAppOptionsDockForm::AddMaskActionExecute() {
  const QString mask = ExcludeMaskEdit->text();
  // A mask that is already listed (ignoring case) gets selected instead of added, and the edit
  // keeps its text.
  if (QListWidgetItem* listed = FindItem(*ExcludeMasksListBox, mask, Qt::CaseInsensitive)) {
    SelectOnly(*ExcludeMasksListBox, listed);
    return;
  }
  // The text is added untrimmed; Add is enabled only when it holds more than spaces.
  ExcludeMasksListBox->addItem(mask);
  // Clearing the edit fires textChanged, which disables Add again.
  ExcludeMaskEdit->clear();
  ExcludeMaskEdit->setFocus();
}

void TAppOptionsDockForm::RemoveMaskActionExecute() {
  // Deleting a QListWidgetItem takes it out of its list, so every selected mask goes.
  qDeleteAll(ExcludeMasksListBox->selectedItems());
  ExcludeMaskEdit->setFocus();
  // Refreshed because the selection is now empty, which disables Remove.
  UpdateMaskActions();
}

void TAppOptionsDockForm::UpdateMaskActions() {
  // Add needs text other than spaces, and Remove needs at least one selected mask.
  AddMaskAction->setEnabled(!ExcludeMaskEdit->text().trimmed().isEmpty());
  RemoveMaskAction->setEnabled(!ExcludeMasksListBox->selectedItems().isEmpty());
}

// --- Signing tool ---

void TAppOptionsDockForm::UnselectSigningToolActionExecute() {
  SelectOnly(*SigningToolsListBox, nullptr);
  UpdateSigningToolActions();
}

void TAppOptionsDockForm::UpdateSigningToolActions() {
  // Unselect is enabled only while a tool is selected.
  UnselectSigningToolAction->setEnabled(!SigningToolsListBox->selectedItems().isEmpty());
}

// --- Size ---

void TAppOptionsDockForm::SizePresetChosen(int Width, int Height) {
  AppWidthEdit->setValue(Width);
  AppHeightEdit->setValue(Height);
  // Disables the size edits again, because a preset radio is now checked.
  UpdateSizeFields();
}

void TAppOptionsDockForm::UpdateSizeFields() {
  const bool custom = CustomSizeRadio->isChecked();
  // Only width and height are locked under a preset; the minimum, maximum and position edits stay
  // enabled.
  AppWidthEdit->setEnabled(custom);
  AppHeightEdit->setEnabled(custom);
}

void TAppOptionsDockForm::SyncSizeRadios() {
  QRadioButton* const presets[] = {Size360x640Radio, Size640x480Radio, Size800x600Radio,
                                   Size1024x768Radio};
  QRadioButton* matching = CustomSizeRadio;
  // Fills settings from the controls as they stand, not from the app's stored data, so unsaved
  // edits are previewed.
  for (int i = 0; i < 4; ++i)
    if (AppWidthEdit->value() == SizePresets[i].Width &&
        AppHeightEdit->value() == SizePresets[i].Height)
      matching = presets[i];
  // Checking a preset runs its toggled handler, which writes the same size back into the edits.
  matching->setChecked(true);
  UpdateSizeFields();
}

void TAppOptionsDockForm::ShowWindowPreview() {
  // 800 by 600 checks the third radio, while 800 by 601 leaves Custom checked.
  Shared::TAppSettings settings;
  settings.Top = AppTopEdit->value();
  settings.Left = AppLeftEdit->value();
  settings.Width = AppWidthEdit->value();
  settings.Height = AppHeightEdit->value();
  settings.MinWidth = AppMinWidthEdit->value();
  settings.MinHeight = AppMinHeightEdit->value();
  settings.MaxWidth = AppMaxWidthEdit->value();
  settings.MaxHeight = AppMaxHeightEdit->value();
  // The combo indexes go over as they stand, -1 when nothing is chosen.
  settings.WindowStyle = AppWindowStyleComboBox->currentIndex();
  settings.WindowBorder = AppWindowBorderComboBox->currentIndex();
  settings.WindowOrder = AppWindowOrderComboBox->currentIndex();
  settings.WindowState = AppWindowStateComboBox->currentIndex();
  settings.WindowPosition = AppWindowPosComboBox->currentIndex();

  TWindowTestForm form;
  form.ApplyAppWindow(FAppModuleRef ? FAppModuleRef->AppName() : QString(), settings);
  // Any result other than Ok leaves the fields unchanged.
  if (form.ShowModal() != Shared::TModalResult::Ok) return;
  // Index 1 of the style combo is "Full screen", and for it the window rectangle is not copied
  // back.
  if (settings.WindowStyle != 1) {
    const QRect place = form.WindowRect();
    AppTopEdit->setValue(place.top());
    AppLeftEdit->setValue(place.left());
    AppWidthEdit->setValue(place.width());
    AppHeightEdit->setValue(place.height());
  }
  // The radios are synced again, since the size taken over may now match a preset, or no longer
  // match one.
  SyncSizeRadios();
}

// --- File choosers ---

void TAppOptionsDockForm::ChooseIconFile() {
  Platform::TFileDialogOptions options;
  options.Title = FTranslator.T("Choose an ICO file");
  options.FileTypes = {{FTranslator.T("ICO files (*.ico)"), QStringLiteral("*.ico")}};
  options.DefaultExtension = QStringLiteral("ico");
  const std::optional<QString> chosen =
      Platform::FileDialogs().Show(Platform::TFileDialogKind::Open, options);
  // A cancelled dialog leaves the field as it was; the path chosen is stored relative to the
  // project only at the next store.
  if (chosen) AppIconEdit->setText(*chosen);
}

void TAppOptionsDockForm::ChooseIndexFile() {
  // A cancelled dialog leaves the field as it was.
  if (const std::optional<QString> chosen = ExecuteAppIndexOpenDialog())
    AppIndexEdit->setText(*chosen);
}

// --- Help ---

void TAppOptionsDockForm::ShowHelp(const QString& Topic, const QString& Anchor) {
  // An OnHelp handler takes precedence. Without one the program help form shows the topic, and
  // with neither nothing happens.
  if (OnHelp) {
    OnHelp(Topic, Anchor);
    return;
  }
  if (ProgramHelpDockForm) ProgramHelpDockForm->ShowHelpTopic(Topic, Anchor);
}

}  // namespace Lumetra::Designer
