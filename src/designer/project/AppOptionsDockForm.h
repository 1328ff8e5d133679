// The options of one open app, in its "Options" panel: ten pages (interface, information,
// contents, window, compilation, signing tool, engine installer, security, script, browser
// arguments) chosen from a tree on the left, the pages' own tabs hidden.
//
// The controls are filled from the app's project model when the panel first shows for an app
// that has a project file (or before a store, should none have filled them), and stay as
// edited until the main window's Save stores them back (SaveOptionsFromMainForm), which marks
// the app modified and shows the "Options saved" notice. The form never writes the project file.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "designer/widgets/OptionsSavedNotice.h"

#include "shared/Translator.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QsciScintilla;

namespace Lumetra::Shared {
class TActivityIndicator;
}

namespace Lumetra::Designer {

class TAppModule;
class TColorButton;

class TAppOptionsDockForm : public QWidget {
  Q_OBJECT

  // First of all members: the controls below take their texts from it as they are made.
  Shared::TTranslator FTranslator;

 public:
  // The pages in tree order (a tree node's page is its index).
  enum TOptionsPage {
    InterfacePage,
    InformationPage,
    ContentsPage,
    WindowPage,
    CompilationPage,
    SigningToolPage,
    EdgeInstallerPage,
    SecurityPage,
    JavascriptPage,
    ArgumentsPage,
    PageCount
  };
  // The help topic of every page; each page has its anchor in it.
  static constexpr const char* HelpTopic = "app-options.html";
  static QString HelpAnchor(int Page);
  // The name used for the browser-engine installer's help page.
  static constexpr const char* EdgeInstallerHelpTopic = "edge-installer.html";
  // The image shown as the preview of the system's own look.
  static const QString WindowsPreviewResource;

  explicit TAppOptionsDockForm(QWidget* Parent = nullptr);
  ~TAppOptionsDockForm() override;

  TAppModule* AppModuleRef() const { return FAppModuleRef; }
  void SetAppModuleRef(TAppModule* Value) { FAppModuleRef = Value; }

  // Stores the controls into the app (SaveOptionsToApp) and shows the "Options saved" notice.
  void SaveOptionsFromMainForm();
  // Fills every control from the app's model (done once: at the first show once the app has a
  // project file, or before the first store).
  void LoadOptionsFromApp();
  // Stores every control into the app's model and marks the app modified.
  void SaveOptionsToApp();
  // Shows the page of the selected tree node and moves the notice onto it (hidden, its timer
  // stopped). Nothing without a selected node.
  void SetOptionTab();
  // The installer preview takes the chosen colour, indicator colour and indicator type.
  void UpdateInstallingControls();
  // Checks the size preset that the width and height fields hold ("Custom size" when none);
  // the two fields are enabled only with "Custom size".
  void SyncSizeRadios();
  // Runs the window test with the window fields; Save takes its final outer place.
  void ShowWindowPreview();

  // Help requests (F1, "More information") go here; without a handler to the designer's
  // help panel.
  using THelpHandler = std::function<void(const QString& Topic, const QString& Anchor)>;
  THelpHandler OnHelp;

  QTreeWidget* const TreeView;
  QTabWidget* const PageControl;
  TOptionsSavedNotice* const OptionsSavedPanel;
  QTimer* const OptionsSavedTimer;
  QAction* const AddMaskAction;
  QAction* const RemoveMaskAction;
  QAction* const UnselectSigningToolAction;

  // Page 0
  QLabel* const AppIconLabel;
  QLineEdit* const AppIconEdit;
  QToolButton* const AppIconBrowseButton;
  QListWidget* const AppThemesListBox;
  QLabel* const ThemePreview;
  // Page 1
  QLineEdit* const AppNameEdit;
  QLineEdit* const AppCompanyNameEdit;
  QLineEdit* const AppFileDescEdit;
  QLineEdit* const AppFileVersionEdit;
  QLineEdit* const AppInternalNameEdit;
  QLineEdit* const AppLegalCopyrightEdit;
  QLineEdit* const AppLegalTrademarksEdit;
  QLineEdit* const AppOrigFileNameEdit;
  QLineEdit* const AppProgramIDEdit;
  QLineEdit* const AppProductVersionEdit;
  QLineEdit* const AppCommentsEdit;
  // Page 2
  QLineEdit* const AppIndexEdit;
  QToolButton* const AppIndexBrowseButton;
  QListWidget* const ExcludeMasksListBox;
  QLineEdit* const ExcludeMaskEdit;
  QPushButton* const RemoveMaskButton;
  QPushButton* const AddMaskButton;
  // Page 3
  QRadioButton* const Size360x640Radio;
  QRadioButton* const Size640x480Radio;
  QRadioButton* const Size800x600Radio;
  QRadioButton* const Size1024x768Radio;
  QRadioButton* const CustomSizeRadio;
  QSpinBox* const AppWidthEdit;
  QSpinBox* const AppHeightEdit;
  QSpinBox* const AppMinWidthEdit;
  QSpinBox* const AppMinHeightEdit;
  QSpinBox* const AppMaxWidthEdit;
  QSpinBox* const AppMaxHeightEdit;
  QComboBox* const AppWindowPosComboBox;
  QSpinBox* const AppTopEdit;
  QSpinBox* const AppLeftEdit;
  QPushButton* const WindowPreviewButton;
  QComboBox* const AppWindowStyleComboBox;
  QComboBox* const AppWindowBorderComboBox;
  QComboBox* const AppWindowOrderComboBox;
  QComboBox* const AppWindowStateComboBox;
  QCheckBox* const ShowProgressBarCheckBox;
  // Page 4
  QCheckBox* const OutputWin64CheckBox;
  QCheckBox* const OutputWin32CheckBox;
  QCheckBox* const AllowDebugCheckBox;
  QCheckBox* const AllowContextMenuCheckBox;
  QCheckBox* const AllowInstancesCheckBox;
  QCheckBox* const DynamicAppTitleCheckBox;
  QCheckBox* const AllowZoomCheckBox;
  // Page 5
  QListWidget* const SigningToolsListBox;
  QPushButton* const UnselectSigningToolButton;
  QLabel* const ManageSigningToolsLink;
  // Page 6
  QCheckBox* const IncludeEdgeInstallerCheckBox;
  TColorButton* const InstallFormColorButton;
  QComboBox* const InstallIndicatorColorComboBox;
  QComboBox* const InstallIndicatorTypeComboBox;
  QFrame* const InstallerPreviewPanel;
  Shared::TActivityIndicator* const InstallerActivityIndicator;
  QLabel* const MoreInformationLink;
  // Page 7
  QLineEdit* const RequiredPasswordEdit;
  // Page 8
  QsciScintilla* const JavascriptEditor;
  // Page 9
  QPlainTextEdit* const ArgumentsEdit;
  QLabel* const SetDefaultArgumentsLink;

 signals:
  // "Manage signing tools from the program options" was clicked: the main window shows its
  // program options at the signing tools page.
  void ManageSigningToolsRequested();

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Building the pages.
  // A page with its header and its tree node; groups and tips follow one under the other, and
  // EndPage keeps them at the top.
  QWidget* AddPage(int Page);
  QGroupBox* AddGroup(QWidget* Page, const char* Caption, int Stretch = 0);
  void EndPage(QWidget* Page);
  void BuildInterfacePage();
  void BuildInformationPage();
  void BuildContentsPage();
  void BuildWindowPage();
  void BuildCompilationPage();
  void BuildSigningToolPage();
  void BuildEdgeInstallerPage();
  void BuildSecurityPage();
  void BuildJavascriptPage();
  void BuildArgumentsPage();
  QLabel* AddTip(QWidget* Page, const QString& Text);
  void SetUpJavascriptEditor();

  // The first show.
  void FormShow();
  void HidePageTabs();
  void SelectFirstOption();
  // Brings the app's Options panel forward (a click anywhere on a page).
  void ShowOptionsPanel();

  // The parts of the load and the store.
  // A stored path as its field shows it: resolved against the project's folder; as the app
  // holds it while the app has no project file (a new app holds its start page in full).
  QString DisplayPath(const QString& StoredPath) const;
  QString GetIconDisplayPath() const;
  QString GetIndexDisplayPath() const;
  void LoadSigningTools();
  void StoreSigningTool(QString& SigningToolName) const;
  void LoadExcludeMasks(const QString& ExcludeMasks);
  QString StoreExcludeMasks() const;
  void LoadThemes(const QString& Theme);
  void UpdateThemePreview();

  // Masks.
  void AddMaskActionExecute();
  void RemoveMaskActionExecute();
  void UpdateMaskActions();
  // Signing tool.
  void UnselectSigningToolActionExecute();
  void UpdateSigningToolActions();
  // Size presets.
  void SizePresetChosen(int Width, int Height);
  void UpdateSizeFields();
  // Installer page.
  void IncludeEdgeInstallerChanged();
  // File choosers.
  void ChooseIconFile();
  void ChooseIndexFile();
  // The notice.
  void HideOptionsSavedPanel();
  // Help.
  void ShowHelp(const QString& Topic, const QString& Anchor);

  TAppModule* FAppModuleRef = nullptr;
  QButtonGroup* FSizeRadios = nullptr;
  bool FShown = false;
  // Whether the controls were filled from the app.
  bool FLoaded = false;
};

}  // namespace Lumetra::Designer
