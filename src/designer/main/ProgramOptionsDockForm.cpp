/*
 * Builds and runs the options form: a tree of seven nodes on the left selects one of six pages in
 * a tab widget whose tab bar is hidden, and each node carries its page index as item data. The
 * constructor's member list creates every widget, the Build functions lay them out, and an event
 * filter on every child then catches F1 for context help and mouse presses on the tips and the
 * current page. The controls are filled from the global program configuration at the first show
 * only. SaveOptionsFromMainForm copies them back, applies the AI tool settings, writes the file
 * and shows the saved notice. The association buttons and the recent files action take effect at
 * once, with no save.
 */
#include "designer/main/ProgramOptionsDockForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <initializer_list>

#include "ai/tools/AITools.h"
#include "designer/docking/DockPanel.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/main/ExtensionAssociation.h"
#include "designer/main/MainForm.h"
#include "designer/main/SigningToolsPage.h"
#include "designer/widgets/ActionButton.h"
#include "designer/widgets/OptionsSavedNotice.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/I18nModule.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/StrUtils.h"
#include "shared/SysUtils.h"

namespace Lumetra::Designer {

// Set by the constructor and cleared by the destructor only while it still points at that
// instance, so a second form never has its pointer cleared by the first one's destruction.
TProgramOptionsDockForm* ProgramOptionsDockForm = nullptr;

namespace {

// Both roles are Qt::UserRole, which does not clash: PageRole is read only from tree items and
// CultureRole only from the language box's items.
constexpr int PageRole = Qt::UserRole;
constexpr int CultureRole = Qt::UserRole;
constexpr int HintDurationMin = 2;
constexpr int HintDurationMax = 30;
// The language of the interface texts as written, offered beside the catalog's cultures.
const QString SourceCulture = QStringLiteral("en-US");
// The form's texts are translated before its members exist: the translator is the file's own
// (constant, so it is ready before any code runs).
constexpr Shared::TTranslator Translator;

// Each page starts with a bold header label at 1.25 times the default point size, so 9 pt becomes
// 11.25 pt. That header is the page's first QLabel child, and the constructor reads its text as
// the tab caption, so it must stay the first label added to the page.
QWidget* NewPage(const char* Name, const QString& Header) {
  auto* page = new QWidget;
  page->setObjectName(QLatin1String(Name));
  auto* header = new QLabel(Header, page);
  header->setObjectName(QLatin1String(Name) + QStringLiteral("Header"));
  QFont font = header->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.25);
  header->setFont(font);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(header);
  return page;
}

// The static_cast holds only for pages made by NewPage, which always gives the page a QVBoxLayout.
QVBoxLayout* PageLayout(QWidget* Page) { return static_cast<QVBoxLayout*>(Page->layout()); }

// Groups are appended below the header and below every group added before, so the order of the
// calls is the order on screen.
QGroupBox* NewGroup(QWidget* Page, const char* Name, const QString& Caption) {
  auto* group = new QGroupBox(Caption, Page);
  group->setObjectName(QLatin1String(Name));
  PageLayout(Page)->addWidget(group);
  return group;
}

// A group whose widgets stand one under the other.
void AddColumnGroup(QWidget* Page, const char* Name, const QString& Caption,
                    std::initializer_list<QWidget*> Widgets) {
  auto* layout = new QVBoxLayout(NewGroup(Page, Name, Caption));
  for (QWidget* widget : Widgets) layout->addWidget(widget);
}

// Returns the same pointer it was given, so a widget can be created and named inside the
// constructor's member initializer list.
template <typename T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(QLatin1String(Name));
  return Widget;
}

// A label that acts as a link: its whole text is the link.
void MakeLink(QLabel* Label, const QString& Caption) {
  Label->setTextFormat(Qt::RichText);
  // The href is only "#": the text is never followed as a URL, and clicks arrive through
  // linkActivated, which the callers connect. The caption is HTML-escaped so that characters such
  // as "&" or "<" show literally.
  Label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(Caption.toHtmlEscaped()));
  Label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

// A tip that a click on it acts on.
void MakeClickableTip(QLabel* Label, const QString& Text) {
  Label->setText(Text);
  Label->setWordWrap(true);
  // The label has no link of its own; the click is handled by eventFilter, which compares the
  // pressed widget with each tip label.
  Label->setCursor(Qt::PointingHandCursor);
}

// A field beside its label, in a form layout.
void AddRow(QFormLayout* Layout, const QString& Caption, QWidget* Field) {
  // As the label's buddy, the field takes focus when the label's mnemonic is used.
  auto* label = new QLabel(Caption);
  label->setBuddy(Field);
  Layout->addRow(label, Field);
}

// With no exact, case-sensitive match, findText gives -1 and the box is left with no selection,
// which StoreSelectedText then treats as "keep the stored value".
void SelectItemWithText(QComboBox* Box, const QString& Text) {
  Box->setCurrentIndex(Box->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// No selection (index -1) leaves Value unchanged, so a stored tool name that is not in the list
// survives a save.
void StoreSelectedText(const QComboBox* Box, QString& Value) {
  if (Box->currentIndex() >= 0) Value = Box->currentText();
}

// The culture names of the language box: the texts' own language, then the catalog's cultures.
QStringList CultureNames() {
  // The source culture always comes first; catalog cultures follow in catalog order, skipped when
  // already present ignoring case, so a catalog of "en-us" and "de-DE" gives "en-US", "de-DE".
  QStringList names{SourceCulture};
  // Without an I18n module only the source culture is offered.
  if (Shared::I18nModule)
    for (const QString& culture : Shared::I18nModule->Localizer->Catalog().Cultures())
      if (!names.contains(culture, Qt::CaseInsensitive)) names << culture;
  return names;
}

// A culture's language as its speakers name it, with its territory.
QString CultureCaption(const QString& Culture) {
  const QLocale locale(Culture);
  QString language = locale.nativeLanguageName();
  // A locale with no native language name falls back to the raw culture name as the caption.
  if (language.isEmpty()) return Culture;
  // Only the first letter is capitalised; the territory, when present, is appended in parentheses.
  language[0] = language[0].toUpper();
  const QString territory = locale.nativeTerritoryName();
  return territory.isEmpty() ? language : language + QStringLiteral(" (") + territory + ')';
}

}  // namespace

// The anchors follow the TPage order, so index 4 (OllamaAIPage) gives
// "#aitools-options-ollama-ai"; any index outside 0..PageCount-1 gives an empty string.
QString TProgramOptionsDockForm::HelpAnchor(int PageIndex) {
  static const char* const anchors[PageCount] = {
      "#interface-options", "#behaviour-options",         "#signing-options",
      "#aitools-options",   "#aitools-options-ollama-ai", "#aitools-options-open-ai"};
  if (PageIndex < 0 || PageIndex >= PageCount) return {};
  return QLatin1String(anchors[PageIndex]);
}

QStringList TProgramOptionsDockForm::AIToolNames() {
  return {QStringLiteral("Ollama AI"), QStringLiteral("Open AI")};
}

// Members are initialised in header declaration order, which this list relies on:
// OptionsSavedPanel is given InterfaceTab, and OptionsSavedTimer reads OptionsSavedPanel->Timer,
// so both must stay declared after what they use.
TProgramOptionsDockForm::TProgramOptionsDockForm(QWidget* Parent)
    : QWidget(Parent),
      TreeView(new QTreeWidget(this)),
      PageControl(new QTabWidget(this)),
      InterfaceTab(NewPage("InterfaceTab", Translator.T("Interface options"))),
      BehaviourTab(NewPage("BehaviourTab", Translator.T("Behaviour options"))),
      SigningToolsTab(NewPage("SigningToolsTab", Translator.T("Signing tools options"))),
      AIToolsTab(NewPage("AIToolsTab", Translator.T("AI tools options"))),
      OllamaAITab(NewPage("OllamaAITab", Translator.T("Ollama AI tool options"))),
      OpenAITab(NewPage("OpenAITab", Translator.T("Open AI tool options"))),
      LightThemeRadioButton(Named(new QRadioButton, "LightThemeRadioButton")),
      DarkThemeRadioButton(Named(new QRadioButton, "DarkThemeRadioButton")),
      CultureBox(Named(new QComboBox, "CultureBox")),
      CultureNextStartLabel(Named(new QLabel, "CultureNextStartLabel")),
      ShowHintsCheckBox(Named(new QCheckBox, "ShowHintsCheckBox")),
      HintDurationTrackback(Named(new QSlider(Qt::Horizontal), "HintDurationTrackback")),
      HintDurationLabel(Named(new QLabel, "HintDurationLabel")),
      CheckForUpdatesCheckbox(Named(new QCheckBox, "CheckForUpdatesCheckbox")),
      ShowWelcomePageCheckBox(Named(new QCheckBox, "ShowWelcomePageCheckBox")),
      AssociateFileButton(Named(new QPushButton, "AssociateFileButton")),
      DeassociateFileButton(Named(new QPushButton, "DeassociateFileButton")),
      DeleteRecentFilesButton(Named(new QPushButton, "DeleteRecentFilesButton")),
      RemoveRecentFilesAction(Named(new QAction(this), "RemoveRecentFilesAction")),
      SigningTools(new TSigningToolsPage),
      AIToolsCodeGenComboBox(Named(new QComboBox, "AIToolsCodeGenComboBox")),
      AIToolsChatConvComboBox(Named(new QComboBox, "AIToolsChatConvComboBox")),
      AIToolsTipText(Named(new QLabel, "AIToolsTipText")),
      OllamaAIToolApiUrlEdit(Named(new QLineEdit, "OllamaAIToolApiUrlEdit")),
      OllamaAIToolDefaultApiUrlLabel(Named(new QLabel, "OllamaAIToolDefaultApiUrlLabel")),
      OllamaAIToolCodeGenModelEdit(Named(new QLineEdit, "OllamaAIToolCodeGenModelEdit")),
      OllamaAIToolChatConvModelEdit(Named(new QLineEdit, "OllamaAIToolChatConvModelEdit")),
      OllamaAIToolDefaultModelsLabel(Named(new QLabel, "OllamaAIToolDefaultModelsLabel")),
      OllamaAIToolTipText(Named(new QLabel, "OllamaAIToolTipText")),
      OpenAIApiKeyEdit(Named(new QLineEdit, "OpenAIApiKeyEdit")),
      OpenAIToolCodeGenModelEdit(Named(new QLineEdit, "OpenAIToolCodeGenModelEdit")),
      OpenAIToolChatConvModelEdit(Named(new QLineEdit, "OpenAIToolChatConvModelEdit")),
      OpenAIToolDefaultModelsLabel(Named(new QLabel, "OpenAIToolDefaultModelsLabel")),
      OpenAIStaticText(Named(new QLabel, "OpenAIStaticText")),
      OptionsSavedPanel(new TOptionsSavedNotice(
          Translator.T("Options saved"), TOptionsSavedNotice::TPlacement::TopRight, InterfaceTab)),
      OptionsSavedTimer(OptionsSavedPanel->Timer),
      OnHelp([](const QString& Topic, const QString& Anchor) {
        // ProgramHelpDockForm is looked up when F1 is pressed, not when the form is built, so the
        // help panel may be created later or be absent.
        if (ProgramHelpDockForm) ProgramHelpDockForm->ShowHelpTopic(Topic, Anchor);
      }) {
  // The global pointer is set before any Build function runs.
  ProgramOptionsDockForm = this;
  setObjectName(QStringLiteral("ProgramOptionsDockForm"));

  BuildTree();
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // Tabs are added in TPage order, because each tree node stores its TPage value and SetOptionTab
  // uses it directly as the tab index. At this point a page's only QLabel child is its header,
  // which gives the tab caption.
  for (QWidget* page :
       {InterfaceTab, BehaviourTab, SigningToolsTab, AIToolsTab, OllamaAITab, OpenAITab})
    PageControl->addTab(page, page->findChild<QLabel*>()->text());
  BuildInterfaceTab();
  BuildBehaviourTab();
  SigningTools->setObjectName(QStringLiteral("SigningToolsPage"));
  PageLayout(SigningToolsTab)->addWidget(SigningTools, 1);
  BuildAIToolsTab();
  BuildOllamaAITab();
  BuildOpenAITab();
  // The stretch is added after every Build function so that it comes last in each page and pushes
  // the groups to the top.
  for (int i = 0; i < PageControl->count(); ++i) PageLayout(PageControl->widget(i))->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView);
  layout->addWidget(PageControl, 1);
  // Runs last, because only widgets that exist at that moment get the event filter.
  WatchEvents();
}

TProgramOptionsDockForm::~TProgramOptionsDockForm() {
  if (ProgramOptionsDockForm == this) ProgramOptionsDockForm = nullptr;
}

QTreeWidget* TProgramOptionsDockForm::SigningToolsListView() const {
  return SigningTools->SigningToolsListView();
}

// --- The controls ---

void TProgramOptionsDockForm::BuildTree() {
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setRootIsDecorated(false);
  TreeView->setItemsExpandable(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection shows as strongly when the tree has no focus.
  QPalette palette = TreeView->palette();
  // The inactive highlight colours are copied from the active ones.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  TreeView->setPalette(palette);
  // Every node stores its page index under PageRole; SetOptionTab and HelpKey read it back from
  // the selected node.
  auto node = [](QTreeWidgetItem* Node, const QString& Text, int Page) {
    Node->setText(0, Text);
    Node->setData(0, PageRole, Page);
    return Node;
  };
  // In iteration order the nodes sit at positions 0 Interface, 1 Behaviour, 2 Signing tools, 3 AI
  // tools, 4 General, 5 Ollama AI, 6 Open AI, and NodeAt counts them in that order.
  node(new QTreeWidgetItem(TreeView), Translator.T("Interface"), InterfacePage);
  node(new QTreeWidgetItem(TreeView), Translator.T("Behaviour"), BehaviourPage);
  node(new QTreeWidgetItem(TreeView), Translator.T("Signing tools"), SigningToolsPage);
  QTreeWidgetItem* aiTools =
      node(new QTreeWidgetItem(TreeView), Translator.T("AI tools"), AIToolsPage);
  // "General" and its parent "AI tools" both lead to AIToolsPage, so the two nodes show the same
  // page and the same help anchor.
  node(new QTreeWidgetItem(aiTools), Translator.T("General"), AIToolsPage);
  node(new QTreeWidgetItem(aiTools), Translator.T("Ollama AI"), OllamaAIPage);
  node(new QTreeWidgetItem(aiTools), Translator.T("Open AI"), OpenAIPage);
  TreeView->setMaximumWidth(220);
  // Any change of selection, from the user or from setCurrentItem in code, switches the page.
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this,
          &TProgramOptionsDockForm::SetOptionTab);
}

void TProgramOptionsDockForm::BuildInterfaceTab() {
  LightThemeRadioButton->setText(Translator.T("Light theme"));
  DarkThemeRadioButton->setText(Translator.T("Dark theme"));
  AddColumnGroup(InterfaceTab, "ThemeGroupBox", Translator.T("Theme"),
                 {LightThemeRadioButton, DarkThemeRadioButton});

  QGroupBox* language = NewGroup(InterfaceTab, "LanguageGroupBox", Translator.T("Language"));
  CultureNextStartLabel->setText(
      Translator.T("The language you choose is used from the next start of the program."));
  CultureNextStartLabel->setWordWrap(true);
  CultureBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* languageLayout = new QHBoxLayout(language);
  languageLayout->addWidget(CultureBox);
  languageLayout->addWidget(CultureNextStartLabel, 1);

  QGroupBox* hints = NewGroup(InterfaceTab, "HintsGroupBox", Translator.T("Hints"));
  ShowHintsCheckBox->setText(Translator.T("Show hints"));
  // The range is set before the connect, so the clamping of the default value to 2 emits no signal
  // into UpdateHintDurationLabel; the explicit call below gives the label its first text.
  HintDurationTrackback->setRange(HintDurationMin, HintDurationMax);
  connect(HintDurationTrackback, &QSlider::valueChanged, this,
          &TProgramOptionsDockForm::UpdateHintDurationLabel);
  UpdateHintDurationLabel();
  auto* duration = new QHBoxLayout;
  duration->addWidget(HintDurationTrackback, 1);
  duration->addWidget(HintDurationLabel);
  auto* hintsLayout = new QVBoxLayout(hints);
  hintsLayout->addWidget(ShowHintsCheckBox);
  hintsLayout->addLayout(duration);
}

void TProgramOptionsDockForm::BuildBehaviourTab() {
  CheckForUpdatesCheckbox->setText(Translator.T("Look for new program releases"));
  ShowWelcomePageCheckBox->setText(Translator.T("Always show the Welcome page"));
  AddColumnGroup(BehaviourTab, "AtStartGroupBox", Translator.T("At start"),
                 {CheckForUpdatesCheckbox, ShowWelcomePageCheckBox});

  QGroupBox* association =
      NewGroup(BehaviourTab, "FileAssociationGroupBox", Translator.T("File association"));
  AssociateFileButton->setText(Translator.T("Associate .kvo files with the program"));
  DeassociateFileButton->setText(Translator.T("Deassociate .kvo files with the program"));
  connect(AssociateFileButton, &QPushButton::clicked, this,
          &TProgramOptionsDockForm::AssociateFileButtonClick);
  connect(DeassociateFileButton, &QPushButton::clicked, this,
          &TProgramOptionsDockForm::DeassociateFileButtonClick);
  auto* associationLayout = new QHBoxLayout(association);
  associationLayout->addWidget(AssociateFileButton);
  associationLayout->addWidget(DeassociateFileButton);
  associationLayout->addStretch(1);

  QGroupBox* history = NewGroup(BehaviourTab, "HistoryGroupBox", Translator.T("History"));
  RemoveRecentFilesAction->setText(Translator.T("Remove the recent files history"));
  connect(RemoveRecentFilesAction, &QAction::triggered, this,
          &TProgramOptionsDockForm::RemoveRecentFilesActionExecute);
  DeleteRecentFilesButton->setAutoDefault(false);
  // The button is driven by RemoveRecentFilesAction; the update right after sets the action's
  // enabled state, off when there is no configuration or no recent file.
  BindButtonToAction(*DeleteRecentFilesButton, *RemoveRecentFilesAction);
  RemoveRecentFilesActionUpdate();
  auto* historyLayout = new QHBoxLayout(history);
  historyLayout->addWidget(DeleteRecentFilesButton);
  historyLayout->addStretch(1);
}

void TProgramOptionsDockForm::BuildAIToolsTab() {
  QGroupBox* tools = NewGroup(AIToolsTab, "DefaultToolsGroupBox", Translator.T("Default tools"));
  auto* toolsLayout = new QFormLayout(tools);
  AddRow(toolsLayout, Translator.T("For code generation"), AIToolsCodeGenComboBox);
  AddRow(toolsLayout, Translator.T("For chat conversation"), AIToolsChatConvComboBox);
  MakeClickableTip(AIToolsTipText,
                   Translator.T("The code generation and chat conversation panels use the AI "
                                "tools chosen here, each with its own settings. Press here if "
                                "you want to configure the Ollama AI tool, for example."));
  PageLayout(AIToolsTab)->addWidget(AIToolsTipText);
}

void TProgramOptionsDockForm::BuildOllamaAITab() {
  QGroupBox* api = NewGroup(OllamaAITab, "OllamaAPIGroupBox", Translator.T("API"));
  MakeLink(OllamaAIToolDefaultApiUrlLabel, Translator.T("Set default URL"));
  connect(OllamaAIToolDefaultApiUrlLabel, &QLabel::linkActivated, this,
          [this] { OllamaAIToolApiUrlEdit->setText(Shared::TOllamaAIToolConfig().ApiUrl); });
  auto* apiLayout = new QFormLayout(api);
  AddRow(apiLayout, Translator.T("Base URL"), OllamaAIToolApiUrlEdit);
  apiLayout->addRow(QString(), OllamaAIToolDefaultApiUrlLabel);

  // The default models are read once, at build time, and kept in the link's handler.
  const Shared::TOllamaAIToolConfig defaults;
  AddModelsGroup(OllamaAITab, "OllamaModelsGroupBox",
                 {OllamaAIToolCodeGenModelEdit, defaults.CodeGenerationModel},
                 {OllamaAIToolChatConvModelEdit, defaults.ChatConversationModel},
                 OllamaAIToolDefaultModelsLabel);

  MakeClickableTip(OllamaAIToolTipText,
                   Translator.T("Ollama runs the AI models on your own computer. Download it "
                                "for free from its website, %s, install it and pull the models "
                                "you want to use. Press here to open the Ollama website.",
                                {QLatin1String(OllamaWebsite)}));
  PageLayout(OllamaAITab)->addWidget(OllamaAIToolTipText);
}

void TProgramOptionsDockForm::BuildOpenAITab() {
  QGroupBox* api = NewGroup(OpenAITab, "OpenAIAPIGroupBox", Translator.T("API"));
  // The key is never shown, and a masked field lets nothing copy or drag it out.
  OpenAIApiKeyEdit->setEchoMode(QLineEdit::Password);
  auto* apiLayout = new QFormLayout(api);
  AddRow(apiLayout, Translator.T("API key (token)"), OpenAIApiKeyEdit);

  const Shared::TOpenAIToolConfig defaults;
  AddModelsGroup(
      OpenAITab, "OpenAIModelsGroupBox", {OpenAIToolCodeGenModelEdit, defaults.CodeGenerationModel},
      {OpenAIToolChatConvModelEdit, defaults.ChatConversationModel}, OpenAIToolDefaultModelsLabel);

  MakeClickableTip(
      OpenAIStaticText,
      Translator.T("You get your API key (token) from your account on the OpenAI platform "
                   "website, %s; press here to open it. Ostrand Lumetra keeps the key to itself "
                   "and uses it only for the Open AI tool.",
                   {QLatin1String(OpenAIWebsite)}));
  PageLayout(OpenAITab)->addWidget(OpenAIStaticText);
}

// The "Models" group of a tool: its two model edits, and the link that puts the configuration's
// default models into them.
void TProgramOptionsDockForm::AddModelsGroup(QWidget* Page, const char* Name,
                                             const TModelEdit& CodeGeneration,
                                             const TModelEdit& ChatConversation,
                                             QLabel* DefaultsLink) {
  QGroupBox* models = NewGroup(Page, Name, Translator.T("Models"));
  auto* layout = new QFormLayout(models);
  AddRow(layout, Translator.T("Model for code generation"), CodeGeneration.Edit);
  AddRow(layout, Translator.T("Model for chat conversation"), ChatConversation.Edit);
  MakeLink(DefaultsLink, Translator.T("Set default models"));
  layout->addRow(QString(), DefaultsLink);
  // The TModelEdit values are captured by copy, because the parameters refer to temporaries that
  // end with the call, while the handler lives as long as the link.
  connect(DefaultsLink, &QLabel::linkActivated, this, [CodeGeneration, ChatConversation] {
    CodeGeneration.Edit->setText(CodeGeneration.Default);
    ChatConversation.Edit->setText(ChatConversation.Default);
  });
}

// F1 is seen at every control of the form before the control itself; the tips, the notice and
// the pages watch the mouse.
void TProgramOptionsDockForm::WatchEvents() {
  // Only descendants get the filter, not the form itself, and widgets created after this call are
  // not watched.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TProgramOptionsDockForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      // Only the release of a non-repeated F1 opens help; any other key release passes on to the
      // watched widget.
      if (key->key() != Qt::Key_F1 || key->isAutoRepeat()) break;
      HelpKey();
      // Returning true consumes the F1 release, so the focused control never sees it.
      return true;
    }
    case QEvent::MouseButtonPress:
      // The AI tools tip selects the tree node at OllamaAIPosition, and the resulting selection
      // change switches the page through SetOptionTab.
      if (Watched == AIToolsTipText) {
        TreeView->setCurrentItem(NodeAt(OllamaAIPosition));
      } else if (Watched == OllamaAIToolTipText) {
        Shared::TSysUtils::ShellOpen(QLatin1String(OllamaWebsite));
      } else if (Watched == OpenAIStaticText) {
        Shared::TSysUtils::ShellOpen(QLatin1String(OpenAIWebsite));
      } else if (Watched == PageControl->currentWidget()) {
        OptionPageMouseDown();
      }
      // Mouse presses are never consumed: after the branch the base filter decides, and the event
      // goes on to the widget.
      break;
    default:
      break;
  }
  return QWidget::eventFilter(Watched, Event);
}

// --- First show ---

void TProgramOptionsDockForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Loading runs at the first show only, so edits survive hiding and showing the panel until a
  // save.
  if (!FShown) FormShow();
  // The history can change while the form is hidden, so the action's state is rechecked at every
  // show.
  RemoveRecentFilesActionUpdate();
}

void TProgramOptionsDockForm::FormShow() {
  // FShown is set first, so that SaveOptionsFromMainForm and showEvent never load twice.
  FShown = true;
  // The lists must be filled before LoadProgramOptions selects the stored tool names in them.
  FillAIToolsComboBoxes();
  LoadProgramOptions();
  HidePageTabs();
  // Runs after HidePageTabs and selects node 0, and the selection change in turn shows the
  // Interface page through SetOptionTab.
  SelectFirstOption();
}

void TProgramOptionsDockForm::FillAIToolsComboBoxes() {
  for (QComboBox* box : {AIToolsCodeGenComboBox, AIToolsChatConvComboBox}) {
    // Clearing first keeps the two names from being added twice if the boxes are filled again.
    box->clear();
    box->addItems(AIToolNames());
  }
}

void TProgramOptionsDockForm::FillCultureBox() {
  CultureBox->clear();
  for (const QString& culture : CultureNames())
    CultureBox->addItem(CultureCaption(culture), culture);
  const QString current =
      Shared::I18nModule ? Shared::I18nModule->Localizer->CurrentCulture() : QString();
  // Culture names are compared without regard to case.
  CultureBox->setCurrentIndex(
      current.isEmpty() ? -1 : CultureBox->findData(current, CultureRole, Qt::MatchFixedString));
}

void TProgramOptionsDockForm::LoadProgramOptions() {
  const Shared::TProgramConfig* config = Shared::ProgramConfig;
  // Without a configuration the controls keep their build-time state, and the association buttons
  // are never updated.
  if (!config) return;
  SigningTools->LoadSigningToolsList(*config->SigningTools);
  UpdateAssociationButtons();
  ShowHintsCheckBox->setChecked(config->GUI->ShowHints);
  // The slider clamps to 2..30, so the control can hold a value other than the stored one.
  HintDurationTrackback->setValue(config->GUI->HintsDuration);
  LightThemeRadioButton->setChecked(!config->GUI->DarkTheme);
  DarkThemeRadioButton->setChecked(config->GUI->DarkTheme);
  FillCultureBox();
  CheckForUpdatesCheckbox->setChecked(config->Behaviour->CheckForNewReleasesAtStart);
  ShowWelcomePageCheckBox->setChecked(config->Behaviour->ShowWelcomePage);
  SelectItemWithText(AIToolsCodeGenComboBox, config->AITools->CodeGenerationAITool);
  SelectItemWithText(AIToolsChatConvComboBox, config->AITools->ChatConversationAITool);
  OllamaAIToolApiUrlEdit->setText(config->OllamaAIToolConfig->ApiUrl);
  OllamaAIToolCodeGenModelEdit->setText(config->OllamaAIToolConfig->CodeGenerationModel);
  OllamaAIToolChatConvModelEdit->setText(config->OllamaAIToolConfig->ChatConversationModel);
  OpenAIApiKeyEdit->setText(config->OpenAIToolConfig->ApiKey);
  OpenAIToolCodeGenModelEdit->setText(config->OpenAIToolConfig->CodeGenerationModel);
  OpenAIToolChatConvModelEdit->setText(config->OpenAIToolConfig->ChatConversationModel);
  RemoveRecentFilesActionUpdate();
}

void TProgramOptionsDockForm::HidePageTabs() {
  PageControl->tabBar()->hide();
  // With the tab bar hidden, only the tree switches pages.
  PageControl->setDocumentMode(true);
}

void TProgramOptionsDockForm::SelectFirstOption() {
  TreeView->expandAll();
  // In SingleSelection mode setCurrentItem also selects the node, which is what fires
  // itemSelectionChanged.
  TreeView->setCurrentItem(NodeAt(0));
}

// A press on a page brings the panel that holds the form forward.
void TProgramOptionsDockForm::OptionPageMouseDown() {
  // Walks up from the form's parent until the first TDockPanel; with no such ancestor the press
  // does nothing.
  for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
    if (auto* panel = qobject_cast<TDockPanel*>(parent)) {
      panel->ShowPanel();
      return;
    }
  }
}

// --- Pages ---

QTreeWidgetItem* TProgramOptionsDockForm::NodeAt(int Position) const {
  int position = 0;
  // QTreeWidgetItemIterator visits every item, collapsed or not, parents before their children, so
  // a position counts all nodes above it in that order.
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it, ++position)
    if (position == Position) return *it;
  return nullptr;
}

QTreeWidgetItem* TProgramOptionsDockForm::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  // In single-selection mode at most one item is selected; no selection gives null, and both
  // callers then do nothing.
  return selected.isEmpty() ? nullptr : selected.first();
}

void TProgramOptionsDockForm::SetOptionTab() {
  const QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  // The stored TPage value is the tab index, which holds only while the tabs are added in TPage
  // order.
  PageControl->setCurrentIndex(node->data(0, PageRole).toInt());
  // The notice is moved onto the page now shown, so a later save displays it where the user is
  // looking.
  OptionsSavedPanel->MoveToPage(PageControl->currentWidget());
  RemoveRecentFilesActionUpdate();
}

void TProgramOptionsDockForm::HelpKey() {
  const QTreeWidgetItem* node = SelectedNode();
  if (!node || !OnHelp) return;
  // For the "Ollama AI" node this calls OnHelp with "program-options.html" and
  // "#aitools-options-ollama-ai".
  OnHelp(QLatin1String(HelpTopic), HelpAnchor(node->data(0, PageRole).toInt()));
}

void TProgramOptionsDockForm::UpdateHintDurationLabel() {
  // In English whatever the interface language.
  HintDurationLabel->setText(Shared::TTranslator::FormatText(
      QStringLiteral("%d seconds"), {QString::number(HintDurationTrackback->value())}));
}

// --- Save ---

bool TProgramOptionsDockForm::SaveOptionsFromMainForm() {
  // Never-filled controls would store blanks over the configuration.
  if (!FShown) FormShow();
  // On failure the notice is not shown; the error has already been reported by
  // StoreProgramOptions.
  if (!StoreProgramOptions()) return false;
  OptionsSavedPanel->ShowNotice();
  return true;
}

bool TProgramOptionsDockForm::StoreProgramOptions() {
  Shared::TProgramConfig* config = Shared::ProgramConfig;
  // Without a configuration nothing is stored and the save reports failure.
  if (!config) return false;
  StoreControls();
  // The running AI tools use the new address and key from their next request on.
  Ai::ApplyAIToolsConfig(*config);
  // Only TConfigWriteError is caught here; any other exception from SaveConfig leaves this
  // function.
  try {
    config->SaveConfig();
  } catch (const Shared::TConfigWriteError& Error) {
    Platform::MessageDialogs().ShowMessage(
        Translator.T("The program options could not be saved: %s",
                     {QString::fromUtf8(Error.what())}),
        Shared::TMessageDialog(Translator).Title(Shared::TMsgDlgType::Error),
        Platform::TMessageKind::Error, Platform::TMessageButton::Ok);
    return false;
  }
  // The main window is notified only after a successful write.
  if (MainForm) MainForm->UpdateProgramOptionsAfterSave();
  return true;
}

void TProgramOptionsDockForm::StoreControls() {
  // Called only after StoreProgramOptions has checked that the configuration exists.
  Shared::TProgramConfig& config = *Shared::ProgramConfig;
  SigningTools->StoreSigningToolsList(*config.SigningTools);
  // An unselected box (-1) keeps the stored language; the culture name from the item data is
  // stored, not the caption shown.
  if (CultureBox->currentIndex() >= 0)
    config.GUI->Language = CultureBox->currentData(CultureRole).toString();
  config.GUI->ShowHints = ShowHintsCheckBox->isChecked();
  config.GUI->HintsDuration = HintDurationTrackback->value();
  config.GUI->DarkTheme = DarkThemeRadioButton->isChecked();
  config.Behaviour->ShowWelcomePage = ShowWelcomePageCheckBox->isChecked();
  config.Behaviour->CheckForNewReleasesAtStart = CheckForUpdatesCheckbox->isChecked();
  StoreSelectedText(AIToolsCodeGenComboBox, config.AITools->CodeGenerationAITool);
  StoreSelectedText(AIToolsChatConvComboBox, config.AITools->ChatConversationAITool);
  config.OllamaAIToolConfig->ApiUrl =
      Shared::TStrUtils::AddTrailingUrlSlash(OllamaAIToolApiUrlEdit->text());
  // The field shows the address as stored, its "/" added.
  OllamaAIToolApiUrlEdit->setText(config.OllamaAIToolConfig->ApiUrl);
  config.OllamaAIToolConfig->CodeGenerationModel = OllamaAIToolCodeGenModelEdit->text();
  config.OllamaAIToolConfig->ChatConversationModel = OllamaAIToolChatConvModelEdit->text();
  config.OpenAIToolConfig->ApiKey = OpenAIApiKeyEdit->text();
  config.OpenAIToolConfig->CodeGenerationModel = OpenAIToolCodeGenModelEdit->text();
  config.OpenAIToolConfig->ChatConversationModel = OpenAIToolChatConvModelEdit->text();
}

// --- The "Options saved" notice ---

void TProgramOptionsDockForm::HideOptionsSavedPanel() { OptionsSavedPanel->HideNotice(); }

// --- Acting at once ---

void TProgramOptionsDockForm::RemoveRecentFilesActionExecute() {
  // Without a configuration there is no history, and the signal is not sent.
  if (!Shared::ProgramConfig) return;
  Shared::ProgramConfig->RecentFiles->Clear();
  RemoveRecentFilesActionUpdate();
  // Sent after the action's state is updated, so listeners see the emptied history.
  emit RecentFilesRemoved();
}

void TProgramOptionsDockForm::RemoveRecentFilesActionUpdate() {
  // Enabled only with a configuration and at least one recent opened file.
  RemoveRecentFilesAction->setEnabled(
      Shared::ProgramConfig && !Shared::ProgramConfig->RecentFiles->RecentOpenedFiles.isEmpty());
}

void TProgramOptionsDockForm::AssociateFileButtonClick() {
  // The buttons are refreshed from IsAssociated after the change, not from what was requested.
  TExtensionAssociation::AssociateFileExt(true);
  UpdateAssociationButtons();
}

void TProgramOptionsDockForm::DeassociateFileButtonClick() {
  TExtensionAssociation::DeassociateFileExt();
  UpdateAssociationButtons();
}

void TProgramOptionsDockForm::UpdateAssociationButtons() {
  // The two buttons are always set opposite, so exactly one of them is enabled.
  const bool associated = TExtensionAssociation::IsAssociated();
  AssociateFileButton->setEnabled(!associated);
  DeassociateFileButton->setEnabled(associated);
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_ProgramOptionsDockForm.cpp"
