#include "designer/main/DesignerTestHook.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include "browser/BrowserForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/main/MainForm.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "platform/files/AtomicFile.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Designer {

namespace {

struct THook {
  QString Folder;
  QPointer<TMainForm> Form;
  QPointer<QTimer> Timer;
  QByteArray Written;
  // The preview page's body data-state, as last read from the page.
  QString PreviewState;
};

THook& Hook() {
  static THook hook;
  return hook;
}

QByteArray StateText(const TMainForm& Form) {
  QByteArray text;
  for (TDockPanel* panel : Form.ProgramPanels())
    if (panel->IsShowing()) text += "shown " + panel->objectName().toUtf8() + "\n";
  if (!AppsModule) return text;
  for (TAppModule* app : AppsModule->AppsList()) text += "app " + app->FilePath().toUtf8() + "\n";
  TAppModule* current = AppsModule->CurrentApp();
  if (current && current->AppIndexDockForm() && current->AppIndexDockForm()->BrowserForm() &&
      current->AppIndexDockForm()->BrowserForm()->Browser()) {
    const QString title = current->AppIndexDockForm()->BrowserForm()->Browser()->DocumentTitle();
    if (!title.isEmpty()) text += "preview " + title.toUtf8() + "\n";
  }
  if (!Hook().PreviewState.isEmpty())
    text += "preview-state " + Hook().PreviewState.toUtf8() + "\n";
  return text;
}

// Reads the preview page's body data-state (a page's own record of how far it has come) for
// the next state.
void ReadPreviewState() {
  TAppModule* current = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if (!current || !current->AppIndexDockForm()) return;
  QPointer<Browser::TBrowserForm> browser = current->AppIndexDockForm()->BrowserForm();
  if (!browser || !browser->Browser()) return;
  browser->ExecuteScript(QStringLiteral("document.body ? (document.body.dataset.state || '') : ''"),
                         [](const QString& ResultAsJson) {
                           QString state = ResultAsJson;
                           if (state.size() >= 2 && state.startsWith(u'"') && state.endsWith(u'"'))
                             state = state.mid(1, state.size() - 2);
                           Hook().PreviewState = state;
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
  }
}

}  // namespace

void TDesignerTestHook::Start(TMainForm* Form) {
  const QString folder = qEnvironmentVariable("LUMETRA_TEST_DESIGNER_HOOK");
  if (folder.isEmpty() || !QDir(folder).exists()) return;
  THook& hook = Hook();
  hook.Folder = folder;
  hook.Form = Form;
  hook.Timer = new QTimer(Form);
  QObject::connect(hook.Timer, &QTimer::timeout, [] {
    RunCommands();
    ReadPreviewState();
    WriteState(false);
  });
  hook.Timer->start(100);
  WriteState(true);
}

void TDesignerTestHook::StateChanged() { WriteState(true); }

void TDesignerTestHook::Stop() {
  THook& hook = Hook();
  if (hook.Timer) hook.Timer->stop();
  hook.Form = nullptr;
}

}  // namespace Lumetra::Designer
