// The program options: the form that fills the main window's "Program Options" panel. A tree on
// the left chooses one of six pages on the right (their tabs are hidden): the interface (theme,
// language, hints), the behaviour (start-up, the project file association, the recent files
// history), the signing tools, the default AI tools and the settings of the Ollama and OpenAI
// tools.
//
// The controls are filled from the program configuration once, at the form's first show, and
// keep their edits until the main window's Save command stores them (SaveOptionsFromMainForm):
// the configuration file is written, the AI tool objects get the new address and key, the main
// window reacts, and an "Options saved" notice shows for a second. Only the file association
// and the removal of the recent files history act at once.
//
// The language chosen here is stored and used from the next start; the interface keeps its
// language until then. The OpenAI key is shown masked and cannot be copied out of its field.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Lumetra::Designer {

class TSigningToolsPage;

class TProgramOptionsDockForm : public QWidget {
  Q_OBJECT

 public:
  // Shows a help topic at an anchor ("#name").
  using THelpHandler = std::function<void(const QString& Topic, const QString& Anchor)>;

  // The page indexes, in the order of the pages.
  enum TPage {
    InterfacePage,
    BehaviourPage,
    SigningToolsPage,
    AIToolsPage,
    OllamaAIPage,
    OpenAIPage,
    PageCount
  };

  static constexpr const char* HelpTopic = "program-options.html";
  // The help anchor of a page; empty for an index that is no page.
  static QString HelpAnchor(int PageIndex);
  // The two AI tools a default-tool list offers, in its order; also the values stored.
  static QStringList AIToolNames();
  // The websites the Ollama and OpenAI tips open.
  static constexpr const char* OllamaWebsite = "https://ollama.com";
  static constexpr const char* OpenAIWebsite = "https://platform.openai.com";

  explicit TProgramOptionsDockForm(QWidget* Parent = nullptr);
  ~TProgramOptionsDockForm() override;

  // Left: the tree, each node carrying its page index (Qt::UserRole).
  QTreeWidget* const TreeView;
  QTabWidget* const PageControl;
  QWidget* const InterfaceTab;
  QWidget* const BehaviourTab;
  QWidget* const SigningToolsTab;
  QWidget* const AIToolsTab;
  QWidget* const OllamaAITab;
  QWidget* const OpenAITab;

  // Interface
  QRadioButton* const LightThemeRadioButton;
  QRadioButton* const DarkThemeRadioButton;
  // The cultures of the translation catalog; an item's data (Qt::UserRole) is its culture name.
  QComboBox* const CultureBox;
  QLabel* const CultureNextStartLabel;
  QCheckBox* const ShowHintsCheckBox;
  QSlider* const HintDurationTrackback;
  QLabel* const HintDurationLabel;

  // Behaviour
  QCheckBox* const CheckForUpdatesCheckbox;
  QCheckBox* const ShowWelcomePageCheckBox;
  QPushButton* const AssociateFileButton;
  QPushButton* const DeassociateFileButton;
  QPushButton* const DeleteRecentFilesButton;
  QAction* const RemoveRecentFilesAction;

  // Signing tools
  TSigningToolsPage* const SigningTools;
  QTreeWidget* SigningToolsListView() const;

  // AI tools
  QComboBox* const AIToolsCodeGenComboBox;
  QComboBox* const AIToolsChatConvComboBox;
  QLabel* const AIToolsTipText;

  // Ollama AI
  QLineEdit* const OllamaAIToolApiUrlEdit;
  QLabel* const OllamaAIToolDefaultApiUrlLabel;
  QLineEdit* const OllamaAIToolCodeGenModelEdit;
  QLineEdit* const OllamaAIToolChatConvModelEdit;
  QLabel* const OllamaAIToolDefaultModelsLabel;
  QLabel* const OllamaAIToolTipText;

  // Open AI
  QLineEdit* const OpenAIApiKeyEdit;
  QLineEdit* const OpenAIToolCodeGenModelEdit;
  QLineEdit* const OpenAIToolChatConvModelEdit;
  QLabel* const OpenAIToolDefaultModelsLabel;
  QLabel* const OpenAIStaticText;

  // The "Options saved" notice: hidden until a save, on the page shown, for 1000 ms.
  QLabel* const OptionsSavedPanel;
  QTimer* const OptionsSavedTimer;

  // What F1 calls with HelpTopic and the page's anchor: the help panel's ShowHelpTopic.
  THelpHandler OnHelp;

  // The node at a position of the tree, counting every node in display order; null beyond.
  QTreeWidgetItem* NodeAt(int Position) const;
  // With a node selected: shows its page and moves the notice, hidden, onto that page.
  void SetOptionTab();
  // Stores the options, then shows the notice; a configuration that cannot be written is
  // shown as an error and no notice comes. Returns whether the options were saved.
  bool SaveOptionsFromMainForm();
  void HideOptionsSavedPanel();

  // The recent files history is removed; the main window rebuilds its recent files.
  void RemoveRecentFilesActionExecute();
  void RemoveRecentFilesActionUpdate();
  void AssociateFileButtonClick();
  void DeassociateFileButtonClick();

 signals:
  void RecentFilesRemoved();

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildTree();
  void BuildInterfaceTab();
  void BuildBehaviourTab();
  void BuildAIToolsTab();
  void BuildOllamaAITab();
  void BuildOpenAITab();
  // A model edit and the default model its link puts in.
  struct TModelEdit {
    QLineEdit* Edit;
    QString Default;
  };
  void AddModelsGroup(QWidget* Page, const char* Name, const TModelEdit& CodeGeneration,
                      const TModelEdit& ChatConversation, QLabel* DefaultsLink);
  void BuildOptionsSavedNotice();
  void WatchEvents();

  void FormShow();
  void FillAIToolsComboBoxes();
  void FillCultureBox();
  void LoadProgramOptions();
  void HidePageTabs();
  void SelectFirstOption();
  bool StoreProgramOptions();
  void StoreControls();
  void ShowOptionsSavedPanel();
  void UpdateAssociationButtons();
  void UpdateHintDurationLabel();
  void OptionPageMouseDown();
  void HelpKey();
  QTreeWidgetItem* SelectedNode() const;

  bool FShown = false;
};

// The designer's program options, set while the form exists.
extern TProgramOptionsDockForm* ProgramOptionsDockForm;

}  // namespace Lumetra::Designer
