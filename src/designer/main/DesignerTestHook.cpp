#include "designer/main/DesignerTestHook.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <optional>

#include "browser/BrowserForm.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "designer/ai/ProgramAICodGenDockForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/editor/CodeEditorForm.h"
#include "designer/main/AppCompileProgressForm.h"
#include "designer/main/AppCompileRoad.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsModule.h"
#include "designer/release/ReleaseServer.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/files/AtomicFile.h"
#include "platform/styles/StyleManager.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Designer {

namespace {

struct THook {
  QString Folder;
  QPointer<TMainForm> Form;
  QPointer<QTimer> Timer;
  // Reads the preview's state often until it has one, so that the moment it is reached shows
  // at once (the start-up benchmark measures it).
  QPointer<QTimer> PreviewTimer;
  QElapsedTimer Started;
  QByteArray Written;
  // The preview page's body data-state, as last read from the page.
  QString PreviewState;
  bool PreviewStateAsked = false;
  // The chat page's lines (text and links), as last read from the page.
  QByteArray ChatPageLines;
  // hold-compile: the next compile is to wait at its first step; while it waits, the loop that
  // release-compile ends.
  bool HoldCompile = false;
  QPointer<QEventLoop> HeldCompile;
  // The base address release-server put in place.
  QString ReleaseServer;
};

THook& Hook() {
  static THook hook;
  return hook;
}

// `Text` on one line: backslashes, line feeds, carriage returns and tabs written as \\, \n,
// \r and \t.
QByteArray EscapedLine(const QString& Text) {
  QByteArray line;
  for (const char c : Text.toUtf8()) {
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else if (c == '\t')
      line += "\\t";
    else
      line += c;
  }
  return line;
}

// Where the point `Local` of `Widget` lies on the screen, as "<x> <y>".
QByteArray ScreenPoint(const QWidget& Widget, QPoint Local) {
  const QPoint point = Widget.mapToGlobal(Local);
  return QByteArray::number(point.x()) + ' ' + QByteArray::number(point.y());
}

QByteArray ChatStateText() {
  const TProgramAIChatConvDockForm* chat = ProgramAIChatConvDockForm;
  if (!chat) return {};
  QByteArray text = "chat-button " + chat->ChatConversationButton->text().toUtf8() + "\n";
  if (chat->IsChatPageReady()) text += "chat-page-ready\n";
  if (chat->ChatConversationPromptMemo->isVisible())
    text += "chat-prompt " +
            ScreenPoint(*chat->ChatConversationPromptMemo,
                        chat->ChatConversationPromptMemo->rect().center()) +
            "\n";
  text += "chat-prompt-text " + EscapedLine(chat->ChatConversationPromptMemo->toPlainText()) + "\n";
  return text + Hook().ChatPageLines;
}

// The code generation panel: its button's caption, where the button, the prompt box and the
// Sample link lie on the screen, the language of the output editor's colours and the editor's text.
QByteArray CodeGenerationStateText() {
  const TProgramAICodGenDockForm* dock = ProgramAICodGenDockForm;
  if (!dock) return {};
  QByteArray text = "codegen-button " + dock->GenerateCodeButton->text().toUtf8() + "\n";
  if (!dock->CodeGenerationPromptMemo->isVisible()) return text;
  text += "codegen-generate " +
          ScreenPoint(*dock->GenerateCodeButton, dock->GenerateCodeButton->rect().center()) + "\n";
  text += "codegen-prompt " +
          ScreenPoint(*dock->CodeGenerationPromptMemo,
                      dock->CodeGenerationPromptMemo->rect().center()) +
          "\n";
  text +=
      "codegen-prompt-text " + EscapedLine(dock->CodeGenerationPromptMemo->toPlainText()) + "\n";
  // The link is the label's only text, at the start of its contents.
  const QLabel& sample = *dock->CodeGenerationSampleLabel;
  const QRect contents = sample.contentsRect();
  const int linkWidth = sample.fontMetrics().horizontalAdvance(
      sample.text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
  text += "codegen-sample " +
          ScreenPoint(sample, QPoint(contents.left() + sample.margin() + qMax(0, sample.indent()) +
                                         qMax(1, linkWidth / 2),
                                     contents.center().y())) +
          "\n";
  if (const TCodeEditorForm* editor = dock->CodeGenerationEditorForm()) {
    const QsciLexer* lexer = editor->Editor->lexer();
    text += "codegen-lexer " + QByteArray(lexer ? lexer->language() : "none") + "\n";
    text += "codegen-editor " + EscapedLine(editor->Editor->text()) + "\n";
  }
  return text;
}

// The compile and its progress dialog, and the messages panel's lines.
QByteArray CompileStateText(const TMainForm& Form) {
  QByteArray text;
  if (Form.IsCompiling()) text += "compiling\n";
  if (Hook().HeldCompile) text += "compile-held\n";
  if (AppCompileProgressForm && AppCompileProgressForm->isVisible()) {
    text += "progress\n";
    if (AppCompileProgressForm->isActiveWindow()) text += "progress-active\n";
  }
  if (!ProgramMessagesDockForm) return text;
  for (QTreeWidgetItemIterator it(ProgramMessagesDockForm->MessagesTreeView); *it; ++it)
    if ((*it)->childCount() == 0) text += "message " + EscapedLine((*it)->text(0)) + "\n";
  return text;
}

// Each button of the main tool bar: its action, whether that is enabled, and its place on the
// screen.
QByteArray ToolBarStateText(const TMainForm& Form) {
  QByteArray text;
  const QToolBar& bar = *Form.MainActionsManager->MainActionsToolbar;
  for (QAction* action : bar.actions()) {
    const QWidget* button = bar.widgetForAction(action);
    if (action->isSeparator() || !button || !button->isVisible()) continue;
    const QPoint place = button->mapToGlobal(QPoint(0, 0));
    text += "tool-button " + action->objectName().toUtf8() +
            (action->isEnabled() ? " enabled " : " disabled ") + QByteArray::number(place.x()) +
            ' ' + QByteArray::number(place.y()) + ' ' + QByteArray::number(button->width()) + ' ' +
            QByteArray::number(button->height()) + "\n";
  }
  return text;
}

// The current app's options, once they were filled: the start page and icon fields.
QByteArray AppOptionsStateText(const TAppModule& App) {
  const TAppOptionsDockForm* options = App.AppOptionsDockForm();
  if (!options || !options->isVisible()) return {};
  return "options-index " + EscapedLine(options->AppIndexEdit->text()) + "\noptions-icon " +
         EscapedLine(options->AppIconEdit->text()) + "\n";
}

QByteArray StateText(const TMainForm& Form) {
  // Keys typed on the desktop reach the window once it is the active one.
  QByteArray text = Form.isActiveWindow() ? "active\n" : "";
  // ...and go to the focus widget.
  if (const QWidget* focus = QApplication::focusWidget())
    text += "focus " + focus->objectName().toUtf8() + ' ' + focus->metaObject()->className() + "\n";
  // Which process this is, its look, and whether a modal box waits for an answer.
  text += "pid " + QByteArray::number(QCoreApplication::applicationPid()) + "\n";
  text += "style " + Platform::TStyleManager::ActiveStyleName().toUtf8() + "\n";
  for (const char* name : {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "QTWEBENGINE_CHROMIUM_FLAGS"})
    text +=
        QByteArray("environment ") + name + ' ' + EscapedLine(qEnvironmentVariable(name)) + "\n";
  if (const QWidget* modal = QApplication::activeModalWidget()) {
    text += "modal\n";
    text += "modal-title " + EscapedLine(modal->windowTitle()) + "\n";
    if (modal->isActiveWindow()) text += "modal-active\n";
    if (const auto* files = qobject_cast<const QFileDialog*>(modal))
      text += "modal-folder " + EscapedLine(files->directory().absolutePath()) + "\n";
    for (const QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->isEnabled() && button->isVisible() && !button->objectName().isEmpty())
        text += "modal-button " + button->objectName().toUtf8() + "\n";
  }
  if (QApplication::activePopupWidget()) text += "popup\n";
  QByteArray menus;
  for (const QAction* menu : Form.MainActionsManager->MainActionsMenuBar->actions())
    menus += (menus.isEmpty() ? "" : " ") + menu->text().toUtf8();
  text += "menus " + menus + "\n";
  for (TDockPanel* panel : Form.ProgramPanels())
    if (panel->IsShowing()) text += "shown " + panel->objectName().toUtf8() + "\n";
  for (TDockPanel* panel : Form.ProgramPanels())
    if (panel->isVisible())
      text += "panel-place " + panel->objectName().toUtf8() + ' ' +
              ScreenPoint(*panel, QPoint(0, 0)) + ' ' + QByteArray::number(panel->width()) + ' ' +
              QByteArray::number(panel->height()) + "\n";
  text += ChatStateText();
  text += CodeGenerationStateText();
  text += CompileStateText(Form);
  text += ToolBarStateText(Form);
  if (!Hook().ReleaseServer.isEmpty())
    text += "release-server " + Hook().ReleaseServer.toUtf8() + "\n";
  if (!AppsModule) return text;
  for (TAppModule* app : AppsModule->AppsList()) text += "app " + app->FilePath().toUtf8() + "\n";
  TAppModule* current = AppsModule->CurrentApp();
  if (current) text += "current " + EscapedLine(current->AppName()) + "\n";
  if (current) text += AppOptionsStateText(*current);
  if (current && current->AppIndexDockForm() && current->AppIndexDockForm()->BrowserForm() &&
      current->AppIndexDockForm()->BrowserForm()->Browser()) {
    const QString title = current->AppIndexDockForm()->BrowserForm()->Browser()->DocumentTitle();
    if (!title.isEmpty()) text += "preview " + title.toUtf8() + "\n";
  }
  if (!Hook().PreviewState.isEmpty())
    text += "preview-state " + Hook().PreviewState.toUtf8() + "\n";
  return text;
}

void WriteState(bool Always);

// Reads the preview page's body data-state (a page's own record of how far it has come); a
// change is written at once. The frequent reads ask one at a time (`Frequent`).
void ReadPreviewState(bool Frequent) {
  THook& hook = Hook();
  TAppModule* current = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if ((Frequent && hook.PreviewStateAsked) || !current || !current->AppIndexDockForm()) return;
  QPointer<Browser::TBrowserForm> browser = current->AppIndexDockForm()->BrowserForm();
  if (!browser || !browser->Browser()) return;
  hook.PreviewStateAsked = true;
  browser->ExecuteScript(QStringLiteral("document.body ? (document.body.dataset.state || '') : ''"),
                         [](const QString& ResultAsJson) {
                           QString state = ResultAsJson;
                           if (state.size() >= 2 && state.startsWith(u'"') && state.endsWith(u'"'))
                             state = state.mid(1, state.size() - 2);
                           THook& hook = Hook();
                           hook.PreviewStateAsked = false;
                           if (state == hook.PreviewState) return;
                           hook.PreviewState = state;
                           WriteState(false);
                         });
}

// Reads the chat page's shown text and its links (their middle on the screen) for the next
// state.
void ReadChatPage() {
  QPointer<TDesignBrowserForm> browser =
      ProgramAIChatConvDockForm ? ProgramAIChatConvDockForm->ChatConversationBrowserForm()
                                : nullptr;
  if (!browser || !browser->Browser()) return;
  browser->Browser()->ExecuteScript(
      QStringLiteral(
          "(function () {"
          "  var links = [];"
          "  document.querySelectorAll('a').forEach(function (a) {"
          "    var box = a.getBoundingClientRect();"
          "    links.push([Math.round(box.left + box.width / 2),"
          "                Math.round(box.top + box.height / 2),"
          "                a.getAttribute('href') || '']);"
          "  });"
          "  var load = performance.getEntriesByType('navigation')[0];"
          "  return {text: document.body ? document.body.innerText : '', links: links,"
          "          load: (load ? load.type : '') + ' ' + Math.round(performance.timeOrigin)};"
          "})()"),
      [browser](const QString& ResultAsJson) {
        if (!browser || !browser->Browser()) return;
        const QJsonObject page = QJsonDocument::fromJson(ResultAsJson.toUtf8()).object();
        // How and when the page was loaded last: a second load shows as a new time.
        QByteArray lines = "chat-page-load " + page.value(u"load").toString().toUtf8() + "\n";
        lines += "chat-page " + EscapedLine(page.value(u"text").toString()) + "\n";
        const QWidget& view = *browser->Browser()->Widget();
        for (const QJsonValue& link : page.value(u"links").toArray()) {
          const QJsonArray values = link.toArray();
          lines += "chat-link " +
                   ScreenPoint(view, QPoint(values.at(0).toInt(), values.at(1).toInt())) + ' ' +
                   EscapedLine(values.at(2).toString()) + "\n";
        }
        Hook().ChatPageLines = lines;
      });
}

void WriteState(bool Always) {
  THook& hook = Hook();
  if (!hook.Form) return;
  const QByteArray text = StateText(*hook.Form);
  if (!Always && text == hook.Written) return;
  QString error;
  if (Platform::WriteFileAtomically(hook.Folder + QStringLiteral("/state.txt"), text, error))
    hook.Written = text;
}

void UseReleaseServer(const QString& Path);

void RunCommands() {
  THook& hook = Hook();
  QFile file(hook.Folder + QStringLiteral("/command"));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> commands = file.readAll().split('\n');
  file.close();
  file.remove();
  for (const QByteArray& line : commands) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    const QByteArray command = words.first();
    TDockPanel* panel = nullptr;
    if (words.size() == 2 && hook.Form)
      for (TDockPanel* candidate : hook.Form->ProgramPanels())
        if (candidate->objectName() == QString::fromUtf8(words[1])) panel = candidate;
    if (command == "show" && panel) panel->ShowPanel();
    if (command == "hide" && panel) panel->ClosePanel();
    if (command == "save" && AppsModule) AppsModule->SaveAll();
    if (command == "close" && hook.Form) hook.Form->close();
    // A button of the window pressed as a click does (a radio button of the options).
    if (command == "click" && words.size() == 2 && hook.Form)
      if (auto* button = hook.Form->findChild<QAbstractButton*>(QString::fromUtf8(words[1])))
        button->click();
    // The program options saved as the window's Save does while they show; from the event
    // loop, so that a question it asks leaves this hook running.
    if (command == "save-options")
      QTimer::singleShot(0, [] {
        if (ProgramOptionsDockForm) ProgramOptionsDockForm->SaveOptionsFromMainForm();
      });
    if (command == "hold-compile") hook.HoldCompile = true;
    if (command == "release-compile") {
      hook.HoldCompile = false;
      if (hook.HeldCompile) hook.HeldCompile->quit();
    }
    if (command == "release-server")
      UseReleaseServer(hook.Folder + QStringLiteral("/release-server.txt"));
  }
}

// The server of the file `Path` (see release-server in the header) put in place of the
// built-in one.
void UseReleaseServer(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  TReleaseServer server;
  server.BaseAddress = lines.value(0).trimmed();
  server.AccessValue = lines.value(1).trimmed();
  if (server.IsSet()) {
    server.ExtraCaCertificates = QSslCertificate::fromPath(lines.value(2).trimmed(), QSsl::Pem);
    if (server.ExtraCaCertificates.isEmpty()) return;
  }
  bool given = false;
  const int deadline = lines.value(3).trimmed().toInt(&given);
  if (given && deadline > 0)
    for (TTransferLimits* limits :
         {&server.VersionLimits, &server.HistoryLimits, &server.InstallerLimits})
      limits->DeadlineMs = deadline;
  TReleaseServer::Use(server);
  Hook().ReleaseServer = server.BaseAddress;
}

// Holds the compile at its step when hold-compile asked for it: the window's events run, as
// in a slow step, until release-compile.
void HoldCompileStep() {
  THook& hook = Hook();
  if (!hook.HoldCompile) return;
  hook.HoldCompile = false;
  QEventLoop loop;
  hook.HeldCompile = &loop;
  WriteState(false);
  loop.exec();
  hook.HeldCompile = nullptr;
  WriteState(false);
}

// Each message box recorded in <folder>/messages.txt, then shown by the service in place.
class TRecordedMessageDialogs : public Platform::IMessageDialogs {
 public:
  TRecordedMessageDialogs(Platform::IMessageDialogs& Shown, const QString& File)
      : FShown(Shown), FFile(File) {}

  Platform::TMessageButton ShowMessage(const QString& Text, const QString& Caption,
                                       Platform::TMessageKind Kind,
                                       Platform::TMessageButtons Buttons) override {
    QFile file(FFile);
    if (file.open(QIODevice::Append))
      file.write("message " + EscapedLine(Text) + "\nmessage-title " + EscapedLine(Caption) + "\n");
    file.close();
    return FShown.ShowMessage(Text, Caption, Kind, Buttons);
  }

 private:
  Platform::IMessageDialogs& FShown;
  const QString FFile;
};

}  // namespace

void TDesignerTestHook::WatchMessages() {
  const QString folder = qEnvironmentVariable("LUMETRA_TEST_DESIGNER_HOOK");
  if (folder.isEmpty() || !QDir(folder).exists()) return;
  static std::optional<TRecordedMessageDialogs> recorded;
  if (recorded) return;
  recorded.emplace(Platform::MessageDialogs(), folder + QStringLiteral("/messages.txt"));
  Platform::SetMessageDialogs(&*recorded);
}

void TDesignerTestHook::Start(TMainForm* Form) {
  const QString folder = qEnvironmentVariable("LUMETRA_TEST_DESIGNER_HOOK");
  if (folder.isEmpty() || !QDir(folder).exists()) return;
  THook& hook = Hook();
  hook.Folder = folder;
  hook.Form = Form;
  // Before the start-up release check can be due.
  if (const QString server = qEnvironmentVariable("LUMETRA_TEST_RELEASE_SERVER"); !server.isEmpty())
    UseReleaseServer(server);
  if (Form->CompileRoad())
    Form->CompileRoad()->OnCompilerStep = [](const QString&) { HoldCompileStep(); };
  hook.Timer = new QTimer(Form);
  QObject::connect(hook.Timer, &QTimer::timeout, [] {
    RunCommands();
    ReadPreviewState(false);
    ReadChatPage();
    WriteState(false);
  });
  hook.Timer->start(100);
  // Frequent reads end with the first state, or after the first 20 seconds.
  hook.Started.start();
  hook.PreviewTimer = new QTimer(Form);
  QObject::connect(hook.PreviewTimer, &QTimer::timeout, [] {
    THook& hook = Hook();
    if (!hook.PreviewState.isEmpty() || hook.Started.hasExpired(20000)) {
      hook.PreviewTimer->stop();
      return;
    }
    ReadPreviewState(true);
  });
  hook.PreviewTimer->start(20);
  WriteState(true);
}

void TDesignerTestHook::StateChanged() { WriteState(true); }

void TDesignerTestHook::Stop() {
  THook& hook = Hook();
  if (hook.Timer) hook.Timer->stop();
  if (hook.PreviewTimer) hook.PreviewTimer->stop();
  hook.Form = nullptr;
}

}  // namespace Lumetra::Designer
