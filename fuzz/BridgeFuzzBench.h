// What the bridge's fuzz targets share: a module served by fakes only, and the checks every
// dispatched request must pass.
//
// No real command runs (the process runner and the shell answer without starting anything), no
// session ends, no dialog or message box shows (each records and answers at once), the registry
// is a store in the sandbox, and the app's folder and the current folder are a fresh folder of
// the sandbox for each message. A request whose texts name an absolute path or a parent folder
// is not dispatched (the bridge lets a page name any path by design); for the rest, a file
// beside the fresh folders must stay as it was.
//
// Each message is dispatched as the browser hands it over, through BrowserWebMessageReceived
// and the event loop. It must be answered at most once (one reply, to the asking document, for
// the request's own uuid, a JSON object whose result is one JSON value), exactly once when its
// handler returns, never when the message is no request of a known function, and in the
// designer's preview never for a function that acts only at run time (that shows its notice
// instead).
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "../tests/browser/bridge/FakeBridgeHost.h"
#include "FuzzSupport.h"
#include "WidgetFuzzSupport.h"
#include "browser/AppArchive.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeRequest.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "designer/preview/PreviewBridgeHost.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/notifications/Notifications.h"
#include "platform/process/ProcessRunner.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/Shell.h"
#include "platform/system/SessionEnd.h"
#include "platform/system/WindowTitles.h"
#include "shared/JsonValue.h"

namespace Lumetra::Fuzz {

class TBridgeFuzzBench {
 public:
  enum class TMode { Runtime, Designer };

  // What one message brought about.
  struct TOutcome {
    // The folder it was served from; it stays until the next message is dispatched.
    QString Folder;
    // The request as the module reads it; none when the message is no request.
    std::optional<Browser::TBridgeRequest> Request;
    std::vector<QString> Replies;
    // Handlers that ran, and of them those that returned (not raised).
    int HandlersRun = 0;
    int HandlersReturned = 0;
    // Message boxes shown (the preview's notices).
    int Notices = 0;
    // Scripts run in the page.
    QStringList Scripts;
  };

  TBridgeFuzzBench() {
    // The bridge logs each call a handler ends without a reply; at fuzzing speed that is noise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Platform::SetMessageDialogs(&FFakes);
    Platform::SetFileDialogs(&FFakes);
    Platform::SetProcessRunner(&FFakes);
    Platform::SetShell(&FFakes);
    Platform::SetSessionEnd(&FFakes);
    Platform::SetNotifications(&FFakes);
    Platform::SetWindowTitles(&FFakes);
    Platform::SetRegistry(&FRegistry);
    const QString sentinel = Sandbox() + QStringLiteral("/beside.txt");
    QFile file(sentinel);
    Check(file.open(QIODevice::WriteOnly) && file.write(SentinelBytes()) == SentinelBytes().size(),
          "cannot write the file beside the folders");
  }
  TBridgeFuzzBench(const TBridgeFuzzBench&) = delete;
  TBridgeFuzzBench& operator=(const TBridgeFuzzBench&) = delete;

  // Whether `JsonText` names no path outside the folder it is served from: none of its texts
  // (nor the texts of JSON held in a text, as menu items are) starts with "/" or holds "..".
  static bool StaysInFolder(const QString& JsonText) {
    const std::optional<Shared::TJsonValue> value = Shared::TJsonValue::Parse(JsonText);
    return !value || StaysInFolder(*value, 0);
  }

  // Dispatches `JsonText` as a message of the app's own document through a new module of
  // `Mode`, serving a fresh folder, and checks what came of it (see the top of this file).
  // `Prepare` may set the folder up before the message comes.
  TOutcome Dispatch(TMode Mode, const QString& JsonText,
                    const std::function<void(const QString& Folder)>& Prepare = {}) {
    return Dispatch(Mode, QStringList{JsonText}, Prepare).front();
  }

  // Dispatches the messages `JsonTexts` in order to one module, as Dispatch does one;
  // `Inspect` sees the module after each one (while the module is there: app.close in runtime
  // mode frees it, and the messages after that go nowhere). With `StrangersFirst`, each text
  // comes first from another origin and from a frame, and must not be served.
  std::vector<TOutcome> Dispatch(TMode Mode, const QStringList& JsonTexts,
                                 const std::function<void(const QString& Folder)>& Prepare,
                                 const std::function<void(Browser::TBrowserExternalModule& Module,
                                                          const TOutcome& Outcome)>& Inspect = {},
                                 bool StrangersFirst = false) {
    if (!FLastFolder.isEmpty()) QDir(FLastFolder).removeRecursively();
    const QString folder = FreshFolder();
    FLastFolder = folder;
    if (Prepare) Prepare(folder);
    // libFuzzer reads its inputs by paths relative to the folder it was started in.
    const QString startFolder = QDir::currentPath();
    Check(QDir::setCurrent(folder), "cannot enter the fresh folder");
    FRegistry.emplace(folder + QStringLiteral("/registry/store.json"));

    Tests::TFakeBridgeHost runtimeHost;
    QWidget previewAnchor;
    Designer::TPreviewBridgeHost previewHost(&previewAnchor);
    TOutcome* current = nullptr;
    auto* module = new TCheckedModule(current);
    QPointer<TCheckedModule> alive(module);
    module->SetAppOrigin(AppOrigin());
    module->SetAppDirPath(folder + QLatin1Char('/'));
    if (Mode == TMode::Runtime) {
      module->SetExeZip(&FArchive);
      module->SetMainForm(&runtimeHost);
      // The runtime host lets its window close, which frees the browser and its module.
      module->OnAppCloseRequest = [](Browser::TBrowserExternalModule* Sender) { delete Sender; };
    } else {
      module->SetMainForm(&previewHost);
      module->OnAppCloseRequest = [](Browser::TBrowserExternalModule*) {};
    }
    module->PostWebMessageAsJson = [&current](const QString& Json, const QString& Document) {
      Check(Document == AskingDocument(), "a reply went to another document");
      Check(current != nullptr, "a reply came outside its request's dispatch");
      current->Replies.push_back(Json);
    };
    module->ExecuteScript = [&current](const QString& Script) {
      if (current) current->Scripts << Script;
    };

    std::vector<TOutcome> outcomes(size_t(JsonTexts.size()));
    for (qsizetype i = 0; i < JsonTexts.size(); ++i) {
      TOutcome& outcome = outcomes[size_t(i)];
      outcome.Folder = folder;
      outcome.Request = Browser::TBridgeRequest::Parse(JsonTexts[i]);
      if (!alive) continue;
      if (StrangersFirst) {
        // The same text from another origin, and from a frame of the app's origin, is not served.
        const Browser::TBridgeMessage strangers[] = {
            {JsonTexts[i], QStringLiteral("https://example.com"), true, AskingDocument()},
            {JsonTexts[i], AppOrigin(), false, AskingDocument()}};
        for (const Browser::TBridgeMessage& stranger : strangers) {
          TOutcome ignored;
          current = &ignored;
          FFakes.Notices = 0;
          alive->BrowserWebMessageReceived(stranger);
          QCoreApplication::processEvents();
          current = nullptr;
          Check(alive && ignored.HandlersRun == 0 && ignored.Replies.empty() &&
                    ignored.Scripts.empty() && FFakes.Notices == 0,
                "a message of a document other than the app's own was served");
        }
      }
      current = &outcome;
      FFakes.Notices = 0;
      alive->BrowserWebMessageReceived({JsonTexts[i], AppOrigin(), true, AskingDocument()});
      QCoreApplication::processEvents();
      outcome.Notices = FFakes.Notices;
      current = nullptr;
      CheckOutcome(Mode, outcome);
      if (alive && Inspect) Inspect(*alive, outcome);
    }
    delete alive.data();
    CheckBeside();
    Check(QDir::setCurrent(startFolder), "cannot leave the fresh folder");
    return outcomes;
  }

 private:
  static QString AppOrigin() { return QStringLiteral("kvo-app://app"); }
  static QString AskingDocument() { return QStringLiteral("document-1"); }
  static QByteArray SentinelBytes() { return QByteArrayLiteral("must stay as it is\n"); }

  // The module, counting its handlers' runs in `Outcome` (never on itself: app.close may
  // free it inside its handler).
  class TCheckedModule : public Browser::TBrowserExternalModule {
   public:
    explicit TCheckedModule(TOutcome*& Outcome) : FOutcome(Outcome) {}

   protected:
    Browser::TBridgeAnswer RunHandler(Browser::TBridgeCall& Call) override {
      TOutcome& outcome = *FOutcome;
      ++outcome.HandlersRun;
      Browser::TBridgeAnswer answer = TBrowserExternalModule::RunHandler(Call);
      Check(Call.Answered(), "a handler returned without answering its call");
      ++outcome.HandlersReturned;
      return answer;
    }

   private:
    TOutcome*& FOutcome;
  };

  // Every service the handlers reach, answering without acting.
  class TFakes final : public Platform::IMessageDialogs,
                       public Platform::IFileDialogs,
                       public Platform::IProcessRunner,
                       public Platform::IShell,
                       public Platform::ISessionEnd,
                       public Platform::INotifications,
                       public Platform::IWindowTitles {
   public:
    int Notices = 0;

    Platform::TMessageButton ShowMessage(const QString&, const QString&, Platform::TMessageKind,
                                         Platform::TMessageButtons) override {
      ++Notices;
      return Platform::TMessageButton::Ok;
    }
    std::optional<QString> Show(Platform::TFileDialogKind,
                                const Platform::TFileDialogOptions&) override {
      return QStringLiteral("chosen.txt");
    }
    Platform::TProcessResult RunAndWait(const QString&, const QStringList&,
                                        const Platform::TProcessOptions&) override {
      Platform::TProcessResult result;
      result.ErrorText = QStringLiteral("no program runs here");
      return result;
    }
    bool StartDetached(const QString&, const QStringList&, const Platform::TProcessOptions&,
                       qint64*, QString* ErrorText) override {
      if (ErrorText) *ErrorText = QStringLiteral("no program runs here");
      return false;
    }
    bool Open(const QString&) override { return false; }
    bool OpenProgram(const QString&, const QStringList&, QString* ErrorText) override {
      if (ErrorText) *ErrorText = QStringLiteral("No such file or directory");
      return false;
    }
    bool Explore(const QString&, QString* ErrorText) override {
      if (ErrorText) *ErrorText = QStringLiteral("No such file or directory");
      return false;
    }
    Platform::TElevationResult RunElevatedAndWait(const QString&, const QStringList&) override {
      return {Platform::TElevationOutcome::NotStarted, -1};
    }
    bool EndSession(uint32_t, QString* ErrorText) override {
      if (ErrorText) *ErrorText = QStringLiteral("the session stays");
      return false;
    }
    bool Available() override { return true; }
    bool Show(const Platform::TNotification&, std::function<void()>) override { return true; }
    QStringList TopLevelWindowTitles() override { return {QStringLiteral("A window")}; }
  };

  // The registry of the message being dispatched: a store in its fresh folder.
  class TFolderRegistry final : public Platform::IRegistry {
   public:
    void emplace(const QString& FilePath) { FStore.emplace(FilePath); }
    bool KeyExists(const QString& Key) override { return FStore->KeyExists(Key); }
    bool CreateKey(const QString& Key) override { return FStore->CreateKey(Key); }
    bool DeleteKey(const QString& Key) override { return FStore->DeleteKey(Key); }
    bool GetKeyNames(const QString& Key, QStringList& Names) override {
      return FStore->GetKeyNames(Key, Names);
    }
    bool ValueExists(const QString& Key, const QString& Name) override {
      return FStore->ValueExists(Key, Name);
    }
    Platform::TRegistryStatus ReadValue(const QString& Key, const QString& Name,
                                        Platform::TRegistryValue& Value) override {
      return FStore->ReadValue(Key, Name, Value);
    }
    bool WriteValue(const QString& Key, const QString& Name,
                    const Platform::TRegistryValue& Value) override {
      return FStore->WriteValue(Key, Name, Value);
    }
    bool DeleteValue(const QString& Key, const QString& Name) override {
      return FStore->DeleteValue(Key, Name);
    }
    bool GetValueNames(const QString& Key, QStringList& Names) override {
      return FStore->GetValueNames(Key, Names);
    }
    QString LastError() const override { return FStore->LastError(); }

   private:
    std::optional<Platform::TRegistryStore> FStore;
  };

  static bool StaysInFolder(const Shared::TJsonValue& Value, int Depth) {
    if (Value.IsArray()) {
      for (const Shared::TJsonValue& element : Value.Elements())
        if (!StaysInFolder(element, Depth)) return false;
      return true;
    }
    if (Value.IsObject()) {
      for (const auto& member : Value.Members())
        if (!StaysInFolder(member.second, Depth)) return false;
      return true;
    }
    const QString text = Value.ScalarText().value_or(QString());
    if (text.startsWith(QLatin1Char('/')) || text.contains(QLatin1String(".."))) return false;
    if (Depth > 2) return true;
    const std::optional<Shared::TJsonValue> inner = Shared::TJsonValue::Parse(text);
    return !inner || StaysInFolder(*inner, Depth + 1);
  }

  static void CheckOutcome(TMode Mode, const TOutcome& Outcome) {
    Check(Outcome.Replies.size() <= 1, "a request was answered more than once");
    Check(Outcome.HandlersReturned <= Outcome.HandlersRun, "a handler returned twice");
    const Browser::TBridgeFunction* function =
        Outcome.Request ? Browser::TBridgeFunctions::Find(Outcome.Request->FunctionId()) : nullptr;
    if (!function) {
      Check(Outcome.Replies.empty() && Outcome.HandlersRun == 0,
            "a message that asks no known function was served");
      return;
    }
    if (Mode == TMode::Designer && function->RuntimeOnly) {
      Check(Outcome.Replies.empty() && Outcome.HandlersRun == 0 && Outcome.Notices == 1,
            "a runtime-only function did more in the preview than show its notice");
      return;
    }
    Check(Outcome.HandlersRun == 1, "the function's handler did not run once");
    if (function->Doc.NoReply)
      Check(Outcome.Replies.empty(), "a function that never replies replied");
    if (Outcome.Replies.empty()) return;
    const std::optional<Shared::TJsonValue> reply =
        Shared::TJsonValue::Parse(Outcome.Replies.front());
    Check(reply && reply->IsObject(), "a reply is no JSON object");
    const Shared::TJsonValue* uuid = reply->Member(u"uuid");
    Check(uuid && uuid->IsString() && uuid->ScalarText() == Outcome.Request->Uuid(),
          "a reply does not carry the request's uuid");
    const Shared::TJsonValue* success = reply->Member(u"success");
    Check(success && success->IsBoolean(), "a reply's success is no Boolean");
    Check(reply->Member(u"result") != nullptr, "a reply has no result");
  }

  static void CheckBeside() {
    QFile file(Sandbox() + QStringLiteral("/beside.txt"));
    Check(file.open(QIODevice::ReadOnly) && file.readAll() == SentinelBytes(),
          "the file beside the served folder changed");
    const QStringList entries =
        QDir(Sandbox()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
      bool number = false;
      entry.toULongLong(&number);
      Check(number || entry == QLatin1String("beside.txt"),
            "something was made beside the served folder");
    }
  }

  TFakes FFakes;
  QString FLastFolder;
  TFolderRegistry FRegistry;
  Browser::TAppArchive FArchive;  // its presence alone makes the runtime mode
};

}  // namespace Lumetra::Fuzz
