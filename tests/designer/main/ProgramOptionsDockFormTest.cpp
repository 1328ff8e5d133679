// The program options: the tree and its six pages, every control loaded from the configuration
// at the first show and stored by a save (with the file written, the AI tools told, and the
// notice shown), the links and tips, F1, the language kept for the next start, the masked
// OpenAI key, and what acts at once: the recent files history and the file association.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "ai/FakeHttpServer.h"
#include "ai/tools/AITools.h"
#include "designer/DesignerTestServices.h"
#include "designer/main/ExtensionAssociation.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/process/RecordingProcessRunner.h"
#include "platform/shell/RecordingShell.h"
#include "shared/I18nModule.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Shared::TProgramConfig;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::TRecordingMessageDialogs;
using Lumetra::Tests::TRecordingShell;
using Lumetra::Tests::WaitUntil;

namespace {

// Separates a signing tool's caption from its command inside one stored entry; in the signing
// tools case below, the entry "broken" lacks it, and only one row is expected from the two
// entries.
const QString Sep(QChar(0x00B6));

// Each test gets its own configuration, installed as the program-wide one. Message boxes land in
// Dialogs.Shown and opened links land in Shell.Opened, which the tests read back.
class ProgramOptionsDockFormTest : public ::testing::Test {
 protected:
  // The form reads the global ProgramConfig when it is first shown, so the pointer must be set
  // here. Tests that need a starting value write it into Config before calling Shown().
  void SetUp() override {
    Config = std::make_unique<TProgramConfig>();
    Lumetra::Shared::ProgramConfig = Config.get();
  }
  // The form goes first, while the AI tools and the configuration it was built on still exist.
  // Then the tools are freed, and the global pointer is left null until the next SetUp sets it
  // again.
  void TearDown() override {
    Form.reset();
    Lumetra::Ai::FreeAITools();
    Lumetra::Shared::ProgramConfig = nullptr;
  }

  // The form as the panel shows it the first time: filled from the configuration.
  TProgramOptionsDockForm& Shown() {
    // Each call builds a new form and replaces any earlier one held in Form. The fixed 900 by 600
    // size keeps the layout the same for checks that use positions, such as the notice's x.
    Form = std::make_unique<TProgramOptionsDockForm>();
    Form->resize(900, 600);
    Form->show();
    return *Form;
  }
  // The configuration as the file holds it after the save.
  static std::unique_ptr<TProgramConfig> Reread() { return std::make_unique<TProgramConfig>(); }
  // Position counts nodes in tree order, children included, from 0 to 6. Making a node current is
  // what switches the page, as the tree test checks.
  void Select(int Position) { Form->TreeView->setCurrentItem(Form->NodeAt(Position)); }

  std::unique_ptr<TProgramConfig> Config;
  // Several tests expect this to stay empty on a good save, or to hold exactly one error box.
  TRecordingMessageDialogs Dialogs;
  // Collects the addresses the tips open, in click order.
  TRecordingShell Shell;
  // Reset in TearDown and replaced by each Shown(), so a test can rebuild the form to see what a
  // fresh load reads.
  std::unique_ptr<TProgramOptionsDockForm> Form;
};

}  // namespace

// Seven nodes lead to six pages, because the General child shares its parent's page.
TEST_F(ProgramOptionsDockFormTest, TheTreeChoosesOneOfSixPagesWithoutTabs) {
  TProgramOptionsDockForm& form = Shown();
  // Building the form points the global ProgramOptionsDockForm at it.
  EXPECT_EQ(ProgramOptionsDockForm, &form);
  // Parent is empty for a top-level node. Page is the node's expected index in PageControl, and
  // Header is the text of that page's header label.
  const struct {
    QString Text, Parent;
    int Page;
    QWidget* Tab;
    QString Header;
  } nodes[] = {
      {"Interface", "", 0, form.InterfaceTab, "Interface options"},
      {"Behaviour", "", 1, form.BehaviourTab, "Behaviour options"},
      {"Signing tools", "", 2, form.SigningToolsTab, "Signing tools options"},
      {"AI tools", "", 3, form.AIToolsTab, "AI tools options"},
      {"General", "AI tools", 3, form.AIToolsTab, "AI tools options"},
      {"Ollama AI", "AI tools", 4, form.OllamaAITab, "Ollama AI tool options"},
      {"Open AI", "AI tools", 5, form.OpenAITab, "Open AI tool options"},
  };
  // Six pages against the seven rows below: the "AI tools" node and its "General" child both map
  // to page 3.
  ASSERT_EQ(form.PageControl->count(), 6);
  for (int position = 0; position < 7; ++position) {
    const auto& n = nodes[position];
    SCOPED_TRACE(n.Text.toStdString());
    QTreeWidgetItem* node = form.NodeAt(position);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), n.Text);
    // Top-level nodes have no parent, so their parent text compares as an empty QString against
    // the empty Parent.
    EXPECT_EQ(node->parent() ? node->parent()->text(0) : QString(), n.Parent);
    EXPECT_EQ(form.PageControl->indexOf(n.Tab), n.Page);
    // Each header is found by name: the tab's object name with "Header" added, so a tab named X
    // has a label named XHeader.
    EXPECT_EQ(n.Tab->findChild<QLabel*>(n.Tab->objectName() + "Header")->text(), n.Header);
    Select(position);
    EXPECT_EQ(form.PageControl->currentIndex(), n.Page);
  }
  // Past the last node, position 7, NodeAt gives null rather than wrapping.
  EXPECT_EQ(form.NodeAt(7), nullptr);
  // Read-only, no buttons, fully expanded; the tabs are hidden; the first node starts selected.
  EXPECT_EQ(form.TreeView->editTriggers(), QAbstractItemView::NoEditTriggers);
  // With rootIsDecorated off, top-level nodes show no expand buttons, so the AI tools children
  // cannot be folded away by the user.
  EXPECT_FALSE(form.TreeView->rootIsDecorated());
  // Node 3 is the AI tools parent; being expanded keeps its three children visible.
  EXPECT_TRUE(form.NodeAt(3)->isExpanded());
  // With the tab bar hidden, the tree is the only way to move between pages.
  EXPECT_FALSE(form.PageControl->tabBar()->isVisible());
  // A fresh form is built because the loop above left node 6 selected; only a new form shows the
  // starting selection.
  Form = std::make_unique<TProgramOptionsDockForm>();
  Form->show();
  EXPECT_EQ(Form->TreeView->selectedItems(), QList<QTreeWidgetItem*>{Form->NodeAt(0)});
  EXPECT_EQ(Form->PageControl->currentIndex(), 0);
  // The signing tools list sits inside the form's own top-level window, not in a separate one.
  EXPECT_EQ(Form->SigningToolsListView()->window(), Form.get());
}

TEST_F(ProgramOptionsDockFormTest, TheControlsCarryTheirCaptions) {
  TProgramOptionsDockForm& form = Shown();
  const struct {
    QString Actual, Expected;
  } captions[] = {
      {form.LightThemeRadioButton->text(), "Light theme"},
      {form.DarkThemeRadioButton->text(), "Dark theme"},
      {form.ShowHintsCheckBox->text(), "Show hints"},
      {form.CheckForUpdatesCheckbox->text(), "Look for new program releases"},
      {form.ShowWelcomePageCheckBox->text(), "Always show the Welcome page"},
      {form.AssociateFileButton->text(), "Associate .kvo files with the program"},
      {form.DeassociateFileButton->text(), "Deassociate .kvo files with the program"},
      {form.DeleteRecentFilesButton->text(), "Remove the recent files history"},
      {form.OptionsSavedPanel->text(), "Options saved"},
      {form.OllamaAIToolDefaultApiUrlLabel->text(), "<a href=\"#\">Set default URL</a>"},
      {form.OllamaAIToolDefaultModelsLabel->text(), "<a href=\"#\">Set default models</a>"},
      {form.OpenAIToolDefaultModelsLabel->text(), "<a href=\"#\">Set default models</a>"},
  };
  // Captions compare exactly, so rich-text links and ampersands must match character for
  // character.
  for (const auto& c : captions) EXPECT_EQ(c.Actual, c.Expected);
  // The labels beside the fields.
  QStringList labels;
  // Only labels with a buddy are gathered, that is, the ones bound to an input field.
  for (const QLabel* label : form.findChildren<QLabel*>())
    if (label->buddy()) labels << label->text();
  for (const char* text :
       {"For code generation", "For chat conversation", "Base URL", "Model for code generation",
        "Model for chat conversation", "API key (token)"})
    EXPECT_TRUE(labels.contains(text)) << text;
  // Only the ending is checked, because the tip text begins with other wording.
  EXPECT_TRUE(form.AIToolsTipText->text().endsWith(
      "Press here if you want to configure the Ollama AI tool, for example."));
  EXPECT_TRUE(form.OllamaAIToolTipText->text().endsWith("Press here to open the Ollama website."));
  // The slider runs from 2 to 30 seconds, so a duration of 0 cannot be picked here.
  EXPECT_EQ(form.HintDurationTrackback->minimum(), 2);
  EXPECT_EQ(form.HintDurationTrackback->maximum(), 30);
  // Both boxes hold the two tools at index 0 and 1, which the edit cases below rely on.
  EXPECT_EQ(form.AIToolsCodeGenComboBox->count(), 2);
  EXPECT_EQ(form.AIToolsCodeGenComboBox->itemText(0), "Ollama AI");
  EXPECT_EQ(form.AIToolsChatConvComboBox->itemText(1), "Open AI");
  // The notice stays hidden and its one-second timer idle until a save.
  EXPECT_FALSE(form.OptionsSavedPanel->isVisible());
  EXPECT_FALSE(form.OptionsSavedTimer->isActive());
  EXPECT_EQ(form.OptionsSavedTimer->interval(), 1000);
}

// Each control shows its value at the first show, and a save stores its edit into the file.
TEST_F(ProgramOptionsDockFormTest, EveryControlLoadsItsValueAndStoresItsEdit) {
  using TForm = TProgramOptionsDockForm;
  // Each row sets a value in Config before the form exists (Configure). It reads the control as a
  // string and expects Loaded (Shows). It changes the control (Edit). Finally it reads the
  // configuration and expects Saved (Stored), both after the save and in the file.
  const struct {
    const char* Name;
    std::function<void(TProgramConfig&)> Configure;
    std::function<QString(TForm&)> Shows;
    QString Loaded;
    std::function<void(TForm&)> Edit;
    std::function<QString(const TProgramConfig&)> Stored;
    QString Saved;
  } controls[] = {
      {"dark theme", [](auto& C) { C.GUI->DarkTheme = true; },
       [](TForm& F) {
         // Two digits, dark then light: "10" means the dark button is checked and the light one is
         // not.
         return QString::number(F.DarkThemeRadioButton->isChecked()) +
                QString::number(F.LightThemeRadioButton->isChecked());
       },
       "10", [](TForm& F) { F.LightThemeRadioButton->setChecked(true); },
       [](const auto& C) { return QString::number(C.GUI->DarkTheme); }, "0"},
      {"show hints", [](auto& C) { C.GUI->ShowHints = false; },
       [](TForm& F) { return QString::number(F.ShowHintsCheckBox->isChecked()); }, "0",
       [](TForm& F) { F.ShowHintsCheckBox->setChecked(true); },
       [](const auto& C) { return QString::number(C.GUI->ShowHints); }, "1"},
      {"hint duration", [](auto& C) { C.GUI->HintsDuration = 7; },
       [](TForm& F) {
         // The slider value followed by its label, so a duration of 7 reads "7 7 seconds".
         return QString::number(F.HintDurationTrackback->value()) + " " +
                F.HintDurationLabel->text();
       },
       "7 7 seconds", [](TForm& F) { F.HintDurationTrackback->setValue(12); },
       [](const auto& C) { return QString::number(C.GUI->HintsDuration); }, "12"},
      {"release check", [](auto& C) { C.Behaviour->CheckForNewReleasesAtStart = false; },
       [](TForm& F) { return QString::number(F.CheckForUpdatesCheckbox->isChecked()); }, "0",
       [](TForm& F) { F.CheckForUpdatesCheckbox->setChecked(true); },
       [](const auto& C) { return QString::number(C.Behaviour->CheckForNewReleasesAtStart); }, "1"},
      {"welcome page", [](auto& C) { C.Behaviour->ShowWelcomePage = true; },
       [](TForm& F) { return QString::number(F.ShowWelcomePageCheckBox->isChecked()); }, "1",
       [](TForm& F) { F.ShowWelcomePageCheckBox->setChecked(false); },
       [](const auto& C) { return QString::number(C.Behaviour->ShowWelcomePage); }, "0"},
      {"signing tools",
       [](auto& C) {
         // Only the first entry holds the separator. After the edit and the save, the stored list
         // joins to that single renamed entry, so "broken" does not come back.
         C.SigningTools->SigningTools = {"A" + Sep + "a %EXE%", "broken"};
       },
       [](TForm& F) { return QString::number(F.SigningToolsListView()->topLevelItemCount()); }, "1",
       [](TForm& F) { F.SigningToolsListView()->topLevelItem(0)->setText(0, "B"); },
       [](const auto& C) { return C.SigningTools->SigningTools.join('|'); }, "B" + Sep + "a %EXE%"},
      {"code generation tool", [](auto& C) { C.AITools->CodeGenerationAITool = "Open AI"; },
       [](TForm& F) { return F.AIToolsCodeGenComboBox->currentText(); }, "Open AI",
       [](TForm& F) { F.AIToolsCodeGenComboBox->setCurrentIndex(0); },
       [](const auto& C) { return C.AITools->CodeGenerationAITool; }, "Ollama AI"},
      {"chat tool", [](auto& C) { C.AITools->ChatConversationAITool = "Ollama AI"; },
       [](TForm& F) { return F.AIToolsChatConvComboBox->currentText(); }, "Ollama AI",
       [](TForm& F) { F.AIToolsChatConvComboBox->setCurrentIndex(1); },
       [](const auto& C) { return C.AITools->ChatConversationAITool; }, "Open AI"},
      {"Ollama address", [](auto& C) { C.OllamaAIToolConfig->ApiUrl = "http://h:1/api/"; },
       [](TForm& F) { return F.OllamaAIToolApiUrlEdit->text(); }, "http://h:1/api/",
       [](TForm& F) { F.OllamaAIToolApiUrlEdit->setText("http://g:2/x/"); },
       [](const auto& C) { return C.OllamaAIToolConfig->ApiUrl; }, "http://g:2/x/"},
      {"Ollama code model", [](auto& C) { C.OllamaAIToolConfig->CodeGenerationModel = "m1"; },
       [](TForm& F) { return F.OllamaAIToolCodeGenModelEdit->text(); }, "m1",
       [](TForm& F) { F.OllamaAIToolCodeGenModelEdit->setText("m2"); },
       [](const auto& C) { return C.OllamaAIToolConfig->CodeGenerationModel; }, "m2"},
      {"Ollama chat model", [](auto& C) { C.OllamaAIToolConfig->ChatConversationModel = "c1"; },
       [](TForm& F) { return F.OllamaAIToolChatConvModelEdit->text(); }, "c1",
       [](TForm& F) { F.OllamaAIToolChatConvModelEdit->setText("c2"); },
       [](const auto& C) { return C.OllamaAIToolConfig->ChatConversationModel; }, "c2"},
      {"OpenAI key", [](auto& C) { C.OpenAIToolConfig->ApiKey = "sk-één"; },
       [](TForm& F) { return F.OpenAIApiKeyEdit->text(); }, "sk-één",
       [](TForm& F) { F.OpenAIApiKeyEdit->setText("sk-zwei"); },
       [](const auto& C) { return C.OpenAIToolConfig->ApiKey; }, "sk-zwei"},
      {"OpenAI code model", [](auto& C) { C.OpenAIToolConfig->CodeGenerationModel = "o1"; },
       [](TForm& F) { return F.OpenAIToolCodeGenModelEdit->text(); }, "o1",
       [](TForm& F) { F.OpenAIToolCodeGenModelEdit->setText("o2"); },
       [](const auto& C) { return C.OpenAIToolConfig->CodeGenerationModel; }, "o2"},
      {"OpenAI chat model", [](auto& C) { C.OpenAIToolConfig->ChatConversationModel = "p1"; },
       [](TForm& F) { return F.OpenAIToolChatConvModelEdit->text(); }, "p1",
       [](TForm& F) { F.OpenAIToolChatConvModelEdit->setText("p2"); },
       [](const auto& C) { return C.OpenAIToolConfig->ChatConversationModel; }, "p2"},
  };
  // All values are set before Shown(), because the form loads only at its first show.
  for (const auto& c : controls) c.Configure(*Config);
  TProgramOptionsDockForm& form = Shown();
  for (const auto& c : controls) {
    EXPECT_EQ(c.Shows(form), c.Loaded) << c.Name;
    c.Edit(form);
    // Every Saved differs from the value Configure set, so this proves an edit alone leaves Config
    // untouched until the save.
    EXPECT_NE(c.Stored(*Config), c.Saved) << c.Name << ": stored before the save";
  }
  // The save reports true when the file is written; the unwritable-file test shows false.
  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  const auto saved = Reread();
  for (const auto& c : controls) {
    // Checked twice: in the live configuration and in a fresh read of the file.
    EXPECT_EQ(c.Stored(*Config), c.Saved) << c.Name;
    EXPECT_EQ(c.Stored(*saved), c.Saved) << c.Name << " in the file";
  }
  // A good save shows no message box at all.
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// ...and the field shows what was stored.
TEST_F(ProgramOptionsDockFormTest, TheOllamaAddressIsStoredEndingInASlash) {
  const struct {
    QString Typed, Stored;
  } cases[] = {
      {"http://x:1/api", "http://x:1/api/"}, {"http://x:1/api/", "http://x:1/api/"}, {"", "/"}};
  TProgramOptionsDockForm& form = Shown();
  for (const auto& c : cases) {
    form.OllamaAIToolApiUrlEdit->setText(c.Typed);
    ASSERT_TRUE(form.SaveOptionsFromMainForm());
    EXPECT_EQ(Config->OllamaAIToolConfig->ApiUrl, c.Stored) << c.Typed.toStdString();
    // The save writes the stored form back into the field, so the user sees the slash that was
    // added.
    EXPECT_EQ(form.OllamaAIToolApiUrlEdit->text(), c.Stored) << c.Typed.toStdString();
  }
}

// A value that is no item of its list shows no selection and stays as it was.
TEST_F(ProgramOptionsDockFormTest, AValueThatIsNoItemIsLeftUnchanged) {
  // "ollama ai" differs from the item "Ollama AI" only in case, so matching is case-sensitive. The
  // chat value and the language match no item at all.
  Config->AITools->CodeGenerationAITool = "ollama ai";
  Config->AITools->ChatConversationAITool = "Gemini";
  Config->GUI->Language = "xx-YY";
  TProgramOptionsDockForm& form = Shown();
  // An index of -1 means no current item.
  EXPECT_EQ(form.AIToolsCodeGenComboBox->currentIndex(), -1);
  EXPECT_EQ(form.AIToolsChatConvComboBox->currentIndex(), -1);
  EXPECT_EQ(form.CultureBox->currentIndex(), -1);
  // The save leaves an unmatched value as it was rather than storing the box's empty text.
  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  const auto saved = Reread();
  EXPECT_EQ(saved->AITools->CodeGenerationAITool, "ollama ai");
  EXPECT_EQ(saved->AITools->ChatConversationAITool, "Gemini");
  EXPECT_EQ(saved->GUI->Language, "xx-YY");
}

TEST_F(ProgramOptionsDockFormTest, TheAIToolsGetTheAddressAndTheKeyOnlyWithTheSave) {
  // A scripted server that answers one streamed request with an end marker; it is here only to
  // capture the request's headers.
  Lumetra::Ai::Tests::TFakeHttpServer server;
  Lumetra::Ai::Tests::TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/event-stream"}};
  script.Writes = {{"data: [DONE]\n\n", 0}};
  server.AddScript(script);
  Config->OllamaAIToolConfig->ApiUrl = "http://127.0.0.1:1/api/";
  Config->OpenAIToolConfig->ApiKey = "sk-old";
  // The tools are created before the form, so they start with the old address and key.
  Lumetra::Ai::CreateAITools(*Config);
  TProgramOptionsDockForm& form = Shown();
  form.OllamaAIToolApiUrlEdit->setText("http://192.0.2.7:11434/api");
  form.OpenAIApiKeyEdit->setText("sk-new");
  auto& ollama = *Lumetra::Ai::OllamaAITools;
  // Typing in the fields reaches neither request until the save.
  EXPECT_EQ(ollama.ChatRequest->ApiUrl(), "http://127.0.0.1:1/api/");
  EXPECT_EQ(ollama.CodeRequest->ApiUrl(), "http://127.0.0.1:1/api/");

  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  // After the save both requests hold the new address, with the slash added as in the address
  // test.
  EXPECT_EQ(ollama.ChatRequest->ApiUrl(), "http://192.0.2.7:11434/api/");
  EXPECT_EQ(ollama.CodeRequest->ApiUrl(), "http://192.0.2.7:11434/api/");
  auto& client = *Lumetra::Ai::OpenAITools->ChatRequest;
  // The base URL is pointed at the scripted server so the request is recorded there; the key in
  // use is still the one the save passed on.
  client.SetBaseUrl(QUrl(server.Url("/v1/")));
  client.CreateChatStream([](auto& Params) { Params.Model = "m"; }, {});
  // Exactly one request was made, and it carries the new key as a bearer token.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Bearer sk-new");
}

TEST_F(ProgramOptionsDockFormTest, F1OpensTheHelpAtThePageOfTheSelectedNode) {
  TProgramOptionsDockForm& form = Shown();
  QStringList shown;
  // OnHelp is replaced to record the topic joined to its anchor.
  form.OnHelp = [&](const QString& Topic, const QString& Anchor) { shown << Topic + Anchor; };
  // Indexed by node position. Positions 3 and 4 share one anchor because the General node shows
  // the AI tools page.
  const char* const anchors[] = {"#interface-options",      "#behaviour-options",
                                 "#signing-options",        "#aitools-options",
                                 "#aitools-options",        "#aitools-options-ollama-ai",
                                 "#aitools-options-open-ai"};
  // F1 goes to the tree on odd positions and to the current page on even ones, so both routes are
  // covered.
  for (int position = 0; position < 7; ++position) {
    Select(position);
    shown.clear();
    // Seen at whichever control has the focus.
    QTest::keyRelease(
        position % 2 ? static_cast<QWidget*>(form.TreeView) : form.PageControl->currentWidget(),
        Qt::Key_F1);
    // The topic is always program-options.html; only the anchor follows the node.
    EXPECT_EQ(shown, QStringList{QString("program-options.html") + anchors[position]}) << position;
  }
  // With no node selected, F1 opens nothing.
  form.TreeView->clearSelection();
  shown.clear();
  QTest::keyRelease(form.TreeView, Qt::Key_F1);
  EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ProgramOptionsDockFormTest, TheLinksFillInTheDefaultsAndTheTipsLeadOn) {
  Config->OllamaAIToolConfig->ApiUrl = "http://elsewhere/";
  TProgramOptionsDockForm& form = Shown();
  emit form.OllamaAIToolDefaultApiUrlLabel->linkActivated("#");
  EXPECT_EQ(form.OllamaAIToolApiUrlEdit->text(), "http://127.0.0.1:11434/api/");
  // The model fields are emptied first, so the filled values can only have come from the two
  // links.
  for (QLineEdit* edit : {form.OllamaAIToolCodeGenModelEdit, form.OllamaAIToolChatConvModelEdit,
                          form.OpenAIToolCodeGenModelEdit, form.OpenAIToolChatConvModelEdit})
    edit->clear();
  emit form.OllamaAIToolDefaultModelsLabel->linkActivated("#");
  emit form.OpenAIToolDefaultModelsLabel->linkActivated("#");
  EXPECT_EQ(form.OllamaAIToolCodeGenModelEdit->text(), "gemma3");
  EXPECT_EQ(form.OllamaAIToolChatConvModelEdit->text(), "gemma3");
  EXPECT_EQ(form.OpenAIToolCodeGenModelEdit->text(), "gpt-5-nano");
  EXPECT_EQ(form.OpenAIToolChatConvModelEdit->text(), "gpt-5-nano");

  // Node 3 shows the AI tools page, whose tip text leads on to another node.
  Select(3);
  QTest::mouseClick(form.AIToolsTipText, Qt::LeftButton);
  // Clicking the tip selects node 5 and shows page 4.
  EXPECT_EQ(form.TreeView->selectedItems(), QList<QTreeWidgetItem*>{form.NodeAt(5)});
  EXPECT_EQ(form.PageControl->currentIndex(), 4);
  // This tip and the static text on node 6 each open a website, recorded in click order below.
  QTest::mouseClick(form.OllamaAIToolTipText, Qt::LeftButton);
  Select(6);
  QTest::mouseClick(form.OpenAIStaticText, Qt::LeftButton);
  EXPECT_EQ(Shell.Opened, QStringList({"https://ollama.com", "https://platform.openai.com"}));
}

TEST_F(ProgramOptionsDockFormTest, TheNoticeShowsAfterASaveUntilThePageChangesOrItsTimeIsUp) {
  TProgramOptionsDockForm& form = Shown();
  // The Behaviour page is made current first, so the notice should appear on it.
  Select(1);
  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  EXPECT_TRUE(form.OptionsSavedPanel->isVisible());
  EXPECT_EQ(form.OptionsSavedPanel->parentWidget(), form.BehaviourTab);
  // The notice sits in the right half of the current page and slides in.
  EXPECT_GT(form.OptionsSavedPanel->x(), form.BehaviourTab->width() / 2);
  EXPECT_EQ(form.OptionsSavedPanel->Slide->state(), QAbstractAnimation::Running);
  // A page change at once: hidden, its slide and its timer stopped, waiting on the new page.
  Select(5);
  EXPECT_FALSE(form.OptionsSavedPanel->isVisible());
  EXPECT_EQ(form.OptionsSavedPanel->Slide->state(), QAbstractAnimation::Stopped);
  EXPECT_FALSE(form.OptionsSavedTimer->isActive());
  // Re-parented to the new page, so the next save shows it there.
  EXPECT_EQ(form.OptionsSavedPanel->parentWidget(), form.OllamaAITab);

  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  EXPECT_TRUE(form.OptionsSavedPanel->isVisible());
  // Without a page change, the timer hides the notice by itself and then stops.
  EXPECT_TRUE(WaitUntil([&] { return !form.OptionsSavedPanel->isVisible(); }));
  EXPECT_FALSE(form.OptionsSavedTimer->isActive());
}

TEST_F(ProgramOptionsDockFormTest, AConfigurationThatCannotBeWrittenIsShownAndNoNoticeComes) {
  // A folder where the file should be: the file cannot be replaced.
  ASSERT_TRUE(QDir().mkpath(TProgramConfig::GetConfigFilePath()));
  TProgramOptionsDockForm& form = Shown();
  form.OpenAIApiKeyEdit->setText("sk-secret-key");
  // The save reports failure when the file cannot be replaced.
  EXPECT_FALSE(form.SaveOptionsFromMainForm());
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, Lumetra::Platform::TMessageKind::Error);
  // One error box explains the failure.
  EXPECT_TRUE(Dialogs.Shown[0].Text.startsWith("The program options could not be saved: "))
      << Dialogs.Shown[0].Text.toStdString();
  // The typed key must not appear in the error text.
  EXPECT_FALSE(Dialogs.Shown[0].Text.contains("sk-secret-key"));
  // No notice and no running timer after a failed save.
  EXPECT_FALSE(form.OptionsSavedPanel->isVisible());
  EXPECT_FALSE(form.OptionsSavedTimer->isActive());
}

TEST_F(ProgramOptionsDockFormTest, TheFileIsTheUsersAloneAndHoldsNoClearKey) {
  TProgramOptionsDockForm& form = Shown();
  form.OpenAIApiKeyEdit->setText("sk-very-secret-0123456789");
  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  const QString path = TProgramConfig::GetConfigFilePath();
  // Only owner read and write. The User flags appear too because the test runs as the file's
  // owner.
  EXPECT_EQ(static_cast<int>(QFile::permissions(path)),
            static_cast<int>(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadUser | QFileDevice::WriteUser));
  const QByteArray bytes = ReadFileBytes(path);
  // The ApiKey field is written, but the key is not in clear text, yet rereading the file gives it
  // back.
  EXPECT_TRUE(bytes.contains("ApiKey"));
  EXPECT_FALSE(bytes.contains("sk-very-secret-0123456789"));
  EXPECT_EQ(Reread()->OpenAIToolConfig->ApiKey, "sk-very-secret-0123456789");
}

// The key is masked; neither copying, a drag nor the context menu takes it out.
TEST_F(ProgramOptionsDockFormTest, TheKeyFieldIsMaskedAndGivesNothingAway) {
  TProgramOptionsDockForm& form = Shown();
  QLineEdit& key = *form.OpenAIApiKeyEdit;
  EXPECT_EQ(key.echoMode(), QLineEdit::Password);
  key.setText("sk-do-not-copy");
  // The clipboard is primed with "before", so any copy that went through would change it.
  QGuiApplication::clipboard()->setText("before");
  // The displayed text is the mask, not the key.
  EXPECT_NE(key.displayText(), key.text());
  key.selectAll();
  key.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_FALSE(key.dragEnabled());
  // createStandardContextMenu hands the menu to the caller, so unique_ptr frees it.
  std::unique_ptr<QMenu> menu(key.createStandardContextMenu());
  QStringList offered;
  for (QAction* action : menu->actions())
    if (action->isEnabled()) offered << action->text().remove('&').section('\t', 0, 0);
  EXPECT_FALSE(offered.contains("Copy"));
  EXPECT_FALSE(offered.contains("Cut"));
  // Paste stays offered, so a key can still be put in.
  EXPECT_TRUE(offered.contains("Paste")) << offered.join(',').toStdString();
  // A cut only deletes.
  key.cut();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ProgramOptionsDockFormTest, RemovingTheHistoryActsAtOnceAndTellsTheMainWindow) {
  TProgramOptionsDockForm& form = Shown();
  // With an empty history, the action and the button both start disabled.
  EXPECT_FALSE(form.RemoveRecentFilesAction->isEnabled());
  EXPECT_FALSE(form.DeleteRecentFilesButton->isEnabled());

  // The form is rebuilt after filling the history, because it reads the history only at its first
  // show.
  Form.reset();
  Config->RecentFiles->RecentOpenedFiles = {"/a/One.kvo", "/b/Two.kvo"};
  Shown();
  QSignalSpy removed(Form.get(), &TProgramOptionsDockForm::RecentFilesRemoved);
  ASSERT_TRUE(Form->DeleteRecentFilesButton->isEnabled());
  Form->DeleteRecentFilesButton->click();
  // The history clears in memory at once, the main window is told by one signal, and the action
  // turns off.
  EXPECT_TRUE(Config->RecentFiles->RecentOpenedFiles.isEmpty());
  EXPECT_EQ(removed.count(), 1);
  EXPECT_FALSE(Form->RemoveRecentFilesAction->isEnabled());
  // No configuration file is written by this; clearing the history is not a save.
  EXPECT_FALSE(QFileInfo::exists(TProgramConfig::GetConfigFilePath()));
}

TEST_F(ProgramOptionsDockFormTest, TheAssociationButtonsActAtOnceAndFollowTheAssociation) {
  // An installation with the project icon, and a stand-in for the designer.
  const QString install = NewTempDir("install");
  ASSERT_TRUE(QDir().mkpath(install + "Images"));
  QImage icon(48, 48, QImage::Format_ARGB32);
  icon.fill(Qt::darkCyan);
  // The icon falls back to PNG when no ICO writer is available.
  ASSERT_TRUE(icon.save(install + "Images/Projects.ico", "ICO") ||
              icon.save(install + "Images/Projects.ico", "PNG"));
  Lumetra::Shared::TProgramPaths::SetProgramDirPath(install);
  TExtensionAssociation::SetDesignerFilePath(install + "Lumetra.exe");
  Lumetra::Tests::TRecordingProcessRunner runner;

  TProgramOptionsDockForm& form = Shown();
  // Exactly one of the two buttons is enabled at a time, following the current association.
  EXPECT_TRUE(form.AssociateFileButton->isEnabled());
  EXPECT_FALSE(form.DeassociateFileButton->isEnabled());
  form.AssociateFileButton->click();
  EXPECT_TRUE(TExtensionAssociation::IsAssociated());
  EXPECT_FALSE(form.AssociateFileButton->isEnabled());
  EXPECT_TRUE(form.DeassociateFileButton->isEnabled());
  form.DeassociateFileButton->click();
  EXPECT_FALSE(TExtensionAssociation::IsAssociated());
  EXPECT_TRUE(form.AssociateFileButton->isEnabled());
  EXPECT_FALSE(form.DeassociateFileButton->isEnabled());

  // A later load reads the state back.
  TExtensionAssociation::AssociateFileExt(true);
  // A rebuilt form reads the association state set outside the form.
  Form.reset();
  Shown();
  EXPECT_FALSE(Form->AssociateFileButton->isEnabled());
  EXPECT_TRUE(Form->DeassociateFileButton->isEnabled());
  // The paths are cleared so that later tests do not see this install folder.
  TExtensionAssociation::SetDesignerFilePath(QString());
  Lumetra::Shared::TProgramPaths::SetProgramDirPath(QString());
}

// The language box offers the catalog's cultures; the choice is stored for the next start and
// the running interface keeps its language.
TEST_F(ProgramOptionsDockFormTest, TheLanguageChoiceIsStoredForTheNextStart) {
  const QString install = NewTempDir("install");
  ASSERT_TRUE(QDir().mkpath(install + "I18n"));
  // The catalog has two sections. The box offers en-US first, then the sections in file order.
  Lumetra::Tests::WriteFileBytes(install + "I18n/Lumetra.i18n",
                                 "[de-DE]\nShow hints = Hinweise zeigen\n"
                                 "[es-ES]\nShow hints = Mostrar sugerencias\n");
  Lumetra::Shared::TProgramPaths::SetProgramDirPath(install);
  Config->GUI->Language = "de-DE";
  // The module is installed globally so the form is built translated into the configured language.
  Lumetra::Shared::TI18nModule i18n;
  Lumetra::Shared::I18nModule = &i18n;

  TProgramOptionsDockForm& form = Shown();
  QStringList cultures;
  for (int i = 0; i < form.CultureBox->count(); ++i)
    cultures << form.CultureBox->itemData(i).toString();
  EXPECT_EQ(cultures, QStringList({"en-US", "de-DE", "es-ES"}));
  EXPECT_EQ(form.CultureBox->currentData().toString(), "de-DE");
  // The culture is shown by its name in its own language, while its item data holds the code.
  EXPECT_EQ(form.CultureBox->currentText(), "Deutsch (Deutschland)");
  // The page itself comes out in German from the catalog.
  EXPECT_EQ(form.ShowHintsCheckBox->text(), "Hinweise zeigen");
  EXPECT_EQ(form.CultureNextStartLabel->text(),
            "The language you choose is used from the next start of the program.");

  // Index 2 is es-ES; after the save, the file holds it while the running localizer stays on
  // de-DE.
  form.CultureBox->setCurrentIndex(2);
  ASSERT_TRUE(form.SaveOptionsFromMainForm());
  EXPECT_EQ(Reread()->GUI->Language, "es-ES");
  EXPECT_EQ(i18n.Localizer->CurrentCulture(), "de-DE");
  // Captions already shown do not change with the new choice.
  EXPECT_EQ(form.ShowHintsCheckBox->text(), "Hinweise zeigen");
  // The globals are reset so that later tests run untranslated and with the default paths.
  Lumetra::Shared::I18nModule = nullptr;
  Lumetra::Shared::TProgramPaths::SetProgramDirPath(QString());
}

// The hint duration is told in English whatever the language; the page around it is translated.
TEST_F(ProgramOptionsDockFormTest, TheHintDurationIsToldInEnglishInEveryLanguage) {
  // Installs Spanish texts for the test, including a Spanish entry for the duration text.
  const Lumetra::Designer::Tests::TTranslatedTexts spanish(
      "[es-ES]\nShow hints = Mostrar sugerencias\n%d seconds = %d segundos\n", "es-ES");
  TProgramOptionsDockForm& form = Shown();
  EXPECT_EQ(form.ShowHintsCheckBox->text(), "Mostrar sugerencias");
  // The value is forced to change, to 14 if it is already 13, so the label is refreshed from the
  // slider.
  form.HintDurationTrackback->setValue(form.HintDurationTrackback->value() == 13 ? 14 : 13);
  // The label stays in English even though the catalog has a Spanish entry for it.
  EXPECT_EQ(form.HintDurationLabel->text(),
            QString::number(form.HintDurationTrackback->value()) + " seconds");
}
