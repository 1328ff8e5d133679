// Figures of the script bridge and of app file serving in the real engine, headless:
//   BridgeBenchmark [--calls N] [--in-flight K] [--repeats R] [--images M] [--loads L]
//
// 1. Round trips per second of kvo.hello() (the page script window.kvo, the messaging shim,
//    the dispatcher and its JSON reply), N calls one after the other and N calls with K in
//    flight, against a bare web-channel echo in the same engine (a slot that returns its
//    argument, and a slot that emits it back as a signal), driven by the same page loop. The
//    same echo reached through a relay in an isolated world shows what that design costs by
//    itself.
// 2. The time from Navigate to the moment every image of a page with M small PNGs has
//    loaded, served from an encrypted archive in memory (as a compiled app serves it) and from
//    a folder (as the designer's preview serves it), both through the app scheme. Every load
//    runs in a new profile with an empty cache folder.
// Each figure is the median of R (or L) runs after one warm-up run. Everything is written
// under a fresh temporary folder, which also serves as HOME and XDG folders; it is removed at
// the end.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BareEcho.h"
#include "BuildSettings.h"
#include "browser/AppArchive.h"
#include "browser/AppFileServer.h"
#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeScript.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/QtWebView.h"
#include "platform/webview/WebMessageBridge.h"
#include "shared/Calculations.h"
#include "shared/CompilerArchive.h"

using namespace Lumetra;

namespace {

struct TOptions {
  int Calls = 2000;
  int InFlight = 16;
  int Repeats = 7;
  int Images = 1000;
  int Loads = 5;
};

const QString AppDirName = QStringLiteral("app");
const QString BridgeReady = QStringLiteral("bench-ready");
const QString ImagesLoaded = QStringLiteral("images-loaded:");

// Runs the event loop until `Done` holds or `TimeoutMs` have passed; whether it holds.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > TimeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void Pause(int Milliseconds) {
  WaitUntil([] { return false; }, Milliseconds);
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t middle = Values.size() / 2;
  return Values.size() % 2 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}

QString Runs(const std::vector<double>& Values, int Decimals) {
  QStringList texts;
  for (double value : Values) texts.append(QString::number(value, 'f', Decimals));
  return texts.join(QLatin1Char(' '));
}

void Print(const QString& Line) {
  std::printf("%s\n", Line.toUtf8().constData());
  std::fflush(stdout);
}

// A benchmark that cannot go on; main reports it.
struct TBenchFailure {
  QString Why;
};

[[noreturn]] void Fail(const QString& Why) { throw TBenchFailure{Why}; }

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile file(Path);
  return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// The page loop both contenders run: `calls` calls of `call`, `inFlight` of them outstanding
// at any time (1: each awaited before the next); window.benchResult receives the milliseconds
// taken, or -1 when a call failed.
const char DriverScript[] = R"JS(
window.benchResult = null;
window.benchRun = function (call, calls, inFlight) {
  window.benchResult = null;
  var next = 0, started = performance.now();
  function worker() {
    if (next >= calls) return Promise.resolve();
    next++;
    return call().then(worker);
  }
  var workers = [];
  for (var i = 0; i < inFlight; i++) workers.push(worker());
  Promise.all(workers).then(function () { window.benchResult = performance.now() - started; },
                            function () { window.benchResult = -1; });
};
)JS";

// Runs a script in a page; `Done` receives its result as JSON text.
using TRunScript =
    std::function<void(const QString& Script, std::function<void(const QString&)> Done)>;

std::optional<QString> Evaluate(const TRunScript& Run, const QString& Script) {
  std::optional<QString> result;
  Run(Script, [&](const QString& Json) { result = Json; });
  if (!WaitUntil([&] { return result.has_value(); }, 30000)) return std::nullopt;
  return result;
}

// Starts `Start` in the page and waits for window.benchResult; the milliseconds taken.
double TimeRun(const TRunScript& Run, const QString& Start, int TimeoutMs) {
  Evaluate(Run, Start + QStringLiteral("; 0"));
  std::optional<double> milliseconds;
  WaitUntil(
      [&] {
        const std::optional<QString> value = Evaluate(Run, QStringLiteral("window.benchResult"));
        if (value && *value != QLatin1String("null")) milliseconds = value->toDouble();
        if (!milliseconds) Pause(20);
        return milliseconds.has_value();
      },
      TimeoutMs);
  if (!milliseconds || *milliseconds < 0) Fail(QStringLiteral("the page loop failed: ") + Start);
  return *milliseconds;
}

// A view with the host side of a browser form at its lowest level: the app's `file:///`
// addresses served by the app file server, the bridge script in every document and the
// app's messages handed to the bridge dispatcher, whose replies go back into the view.
class TBenchHost {
 public:
  TBenchHost(const QString& UserDataFolder, const Browser::TAppArchive* ExeZip,
             const QString& AppDirPath)
      : FView(UserDataFolder), FExeZip(ExeZip), FAppDirPath(AppDirPath) {
    FExternal.SetExeZip(ExeZip);
    FExternal.SetAppDirPath(AppDirPath);
    FExternal.SetAppOrigin(AppOrigin());
    FExternal.PostWebMessageAsJson = [this](const QString& Json, const QString& Document) {
      FView.PostWebMessageAsJson(Json, Document);
    };
    FView.SetFileHandler(
        [this](const QString& FileAddress) -> std::optional<Platform::TWebResponse> {
          QElapsedTimer timer;
          timer.start();
          const std::optional<Browser::TAppFileResponse> response = Browser::TAppFileServer::Serve(
              true, FExeZip, FExeZip ? AppDirName : QString(), FAppDirPath, FileAddress);
          ServingNs += timer.nsecsElapsed();
          ++Requests;
          if (!response) return std::nullopt;
          return Browser::TAppFileServer::ToWebResponse(*response);
        });
    FView.OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
      LastDocument = Message.Document;
      if (Message.WebMessageAsString && OnNotice && OnNotice(*Message.WebMessageAsString)) return;
      FExternal.BrowserWebMessageReceived(Browser::TBrowserForm::ToBridgeMessage(Message));
    };
    FView.AddScriptToExecuteOnDocumentCreated(Browser::TBridgeScript::SharedJavascript());
    FView.Widget()->resize(1024, 768);
    FView.Widget()->show();
  }

  static QString AppOrigin() { return Platform::AppOrigin(); }

  Platform::TQtWebView& View() { return FView; }
  TRunScript Runner() {
    return [this](const QString& Script, std::function<void(const QString&)> Done) {
      FView.ExecuteScript(Script, std::move(Done));
    };
  }

  // A string message the benchmark itself posts from the page; true when it took it.
  std::function<bool(const QString& Text)> OnNotice;
  // The document that posted the last message (where the page-loop answers go).
  QString LastDocument;
  qint64 ServingNs = 0;
  int Requests = 0;

 private:
  Platform::TQtWebView FView;
  Browser::TBrowserExternalModule FExternal;
  const Browser::TAppArchive* FExeZip;
  QString FAppDirPath;
};

// The bare echo's page: the web channel's client library and the same page loop. With
// `ThroughIsolatedWorld` the channel lives in an isolated world and the page reaches it
// through a relay there, an event of the document each way, as the bridge does: the relay's
// design at its cheapest (no document identity, no batches, no dispatcher).
class TEchoPage {
 public:
  explicit TEchoPage(bool ThroughIsolatedWorld = false)
      : FProfile(std::make_unique<QWebEngineProfile>()),
        FThroughIsolatedWorld(ThroughIsolatedWorld) {
    FView = new QWebEngineView();
    FPage = new QWebEnginePage(FProfile.get(), FView);
    FChannel.registerObject(QStringLiteral("echo"), &FEcho);
    const quint32 world =
        ThroughIsolatedWorld ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld;
    FPage->setWebChannel(&FChannel, world);
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly)) Fail(QStringLiteral("no web channel client library"));
    QString source = QString::fromUtf8(library.readAll());
    if (ThroughIsolatedWorld) source += QLatin1String(RelayScript);
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    FPage->scripts().insert(script);
    FView->setPage(FPage);
    FView->resize(1024, 768);
    FView->show();
  }
  ~TEchoPage() { delete FView; }

  void Open() {
    bool loaded = false;
    QObject::connect(FPage, &QWebEnginePage::loadFinished, FPage, [&](bool) { loaded = true; });
    FPage->setHtml(QStringLiteral("<!DOCTYPE html><html><head><title>Echo</title><script>%1%2"
                                  "</script></head><body>echo</body></html>")
                       .arg(QLatin1String(DriverScript),
                            QLatin1String(FThroughIsolatedWorld ? RelayedPageScript : PageScript)),
                   QUrl(QStringLiteral("https://echo.invalid/")));
    if (!WaitUntil([&] { return loaded; }, 30000))
      Fail(QStringLiteral("the echo page did not load"));
    if (!WaitUntil(
            [&] {
              return Evaluate(Runner(), QStringLiteral("typeof window.echoBackCall")) ==
                     QStringLiteral("\"function\"");
            },
            30000))
      Fail(QStringLiteral("the echo page's channel did not come up"));
  }

  TRunScript Runner() {
    return [this](const QString& Script, std::function<void(const QString&)> Done) {
      FPage->runJavaScript(Script, [Done = std::move(Done)](const QVariant& Result) {
        Done(Platform::VariantToJson(Result));
      });
    };
  }

 private:
  static constexpr char PageScript[] = R"JS(
var counter = 0, pending = {};
new QWebChannel(qt.webChannelTransport, function (channel) {
  var echo = channel.objects.echo;
  echo.echoed.connect(function (text) {
    var resolve = pending[text];
    if (resolve) { delete pending[text]; resolve(text); }
  });
  window.echoCall = function () {
    var text = 'echo-' + (++counter);
    return new Promise(function (resolve) { echo.echo(text, resolve); });
  };
  window.echoBackCall = function () {
    var text = 'echo-' + (++counter);
    return new Promise(function (resolve) { pending[text] = resolve; echo.echoBack(text); });
  };
  window.echoBackLaterCall = function () {
    var text = 'echo-' + (++counter);
    return new Promise(function (resolve) { pending[text] = resolve; echo.echoBackLater(text); });
  };
});
)JS";
  // In the isolated world: carries each text to the echo and each echoed text back.
  static constexpr char RelayScript[] = R"JS(
new QWebChannel(qt.webChannelTransport, function (channel) {
  var echo = channel.objects.echo;
  echo.echoed.connect(function (text) {
    document.dispatchEvent(new CustomEvent('echo-reply', { detail: text }));
  });
  document.addEventListener('echo-post', function (event) { echo.echoBack(event.detail); });
  document.dispatchEvent(new CustomEvent('echo-ready'));
});
)JS";
  static constexpr char RelayedPageScript[] = R"JS(
var counter = 0, pending = {};
document.addEventListener('echo-reply', function (event) {
  var resolve = pending[event.detail];
  if (resolve) { delete pending[event.detail]; resolve(event.detail); }
});
document.addEventListener('echo-ready', function () {
  window.echoBackCall = function () {
    var text = 'echo-' + (++counter);
    return new Promise(function (resolve) {
      pending[text] = resolve;
      document.dispatchEvent(new CustomEvent('echo-post', { detail: text }));
    });
  };
});
)JS";

  std::unique_ptr<QWebEngineProfile> FProfile;
  bool FThroughIsolatedWorld;
  QWebChannel FChannel;
  Bench::TBareEcho FEcho;
  QWebEngineView* FView = nullptr;
  QWebEnginePage* FPage = nullptr;
};

// An archive as the app compiler writes it, of the files of `Folder` under AppDirName.
QByteArray ArchiveOf(const QString& Folder, const QStringList& Files, const QString& Path) {
  try {
    Shared::TCompilerArchive archive(Path, Shared::GetArchivePassword());
    for (const QString& name : Files)
      archive.AddFile(AppDirName + QLatin1Char('/') + name, Folder + name);
    archive.Close();
  } catch (const std::exception& error) {
    Fail(QStringLiteral("cannot write the archive: %1").arg(QString::fromUtf8(error.what())));
  }
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read the archive back"));
  return file.readAll();
}

// ---- 1. Bridge round trips ----

// A stand-in of window.chrome.webview inside the page: each posted request is answered from a
// microtask with the reply the host would send, through the same JSON and message-event steps
// as the real messaging object, so that a run measures the page script's own work.
const char StandInScript[] = R"JS(
window.realWebview = window.chrome.webview;
window.standIn = (function () {
  var listeners = [];
  var standIn = {
    postMessage: function (value) {
      var request = JSON.parse(JSON.stringify(value));
      Promise.resolve().then(function () {
        var data = JSON.parse(JSON.stringify({uuid: request.uuid, success: true, result: "x"}));
        var event = new MessageEvent("message", { data: data });
        listeners.slice().forEach(function (listener) { listener.call(standIn, event); });
      });
    },
    addEventListener: function (type, listener) {
      if (listeners.indexOf(listener) < 0) listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var i = listeners.indexOf(listener);
      if (i >= 0) listeners.splice(i, 1);
    }
  };
  return standIn;
})();
// The messaging object alone: a string posted through window.chrome.webview that the host
// answers at once with the same string.
var pingCounter = 0, pingPending = {};
window.pingListener = function (event) {
  var resolve = pingPending[event.data];
  if (resolve) { delete pingPending[event.data]; resolve(); }
};
window.pingCall = function () {
  var text = "ping-" + (++pingCounter);
  return new Promise(function (resolve) {
    pingPending[text] = resolve;
    window.chrome.webview.postMessage(text);
  });
};
0
)JS";
const QString PingPrefix = QStringLiteral("ping-");

// The dispatcher alone: `Calls` hello requests, `InFlight` outstanding at any time, each
// handed to the dispatcher as the view hands it a message and answered through its reply
// hook; the milliseconds taken.
double TimeDispatcher(int Calls, int InFlight) {
  Browser::TAppArchive archive;  // not opened: only its presence matters to hello
  Browser::TBrowserExternalModule module;
  module.SetExeZip(&archive);
  module.SetAppOrigin(TBenchHost::AppOrigin());
  int sent = 0, answered = 0;
  QEventLoop loop;
  auto send = [&] {
    Browser::TBridgeMessage message;
    message.JsonText =
        QStringLiteral("{\"id\":10001,\"uuid\":\"%1\",\"data\":{}}")
            .arg(
                QStringLiteral("2f1c9a3e-5b7d-4c21-9e8f-%1").arg(++sent, 12, 10, QLatin1Char('0')));
    message.SourceOrigin = TBenchHost::AppOrigin();
    message.FromAppDocument = true;
    module.BrowserWebMessageReceived(message);
  };
  module.PostWebMessageAsJson = [&](const QString&, const QString&) {
    if (++answered == Calls)
      loop.quit();
    else if (sent < Calls)
      send();
  };
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < InFlight && sent < Calls; ++i) send();
  if (answered < Calls) loop.exec();
  return double(timer.nsecsElapsed()) / 1e6;
}

void BenchmarkBridge(const TOptions& Options, const QString& Work) {
  const QString folder = Work + QStringLiteral("/bridge-app/");
  QDir().mkpath(folder);
  WriteFile(folder + QStringLiteral("index.html"),
            QStringLiteral("<!DOCTYPE html><html><head><title>Bridge</title><script>%1"
                           "window.chrome.webview.postMessage('%2');"
                           "</script></head><body>bridge</body></html>")
                .arg(QLatin1String(DriverScript), BridgeReady)
                .toUtf8());
  Browser::TAppArchive archive;
  if (archive.Open(
          ArchiveOf(folder, {QStringLiteral("index.html")}, Work + QStringLiteral("/bridge.zip")),
          Shared::GetArchivePassword()) != Browser::TAppArchiveResult::Success)
    Fail(QStringLiteral("cannot open the bridge archive"));

  TBenchHost host(Work + QStringLiteral("/bridge-profile/"), &archive,
                  Work + QStringLiteral("/empty/"));
  bool ready = false;
  host.OnNotice = [&](const QString& Text) {
    if (Text.startsWith(PingPrefix)) {
      host.View().PostWebMessageAsJson(Platform::VariantToJson(Text), host.LastDocument);
      return true;
    }
    return Text == BridgeReady && (ready = true);
  };
  host.View().Navigate(QStringLiteral("file:///index.html"));
  if (!WaitUntil([&] { return ready; }, 30000))
    Fail(QStringLiteral("the bridge page did not come up"));
  const TRunScript bridge = host.Runner();
  Evaluate(bridge, QStringLiteral("kvo.hello().then(function (v) { window.helloReply = v; }); 0"));
  std::optional<QString> reply;
  WaitUntil(
      [&] {
        return (reply = Evaluate(bridge, QStringLiteral("window.helloReply"))) !=
               QStringLiteral("null");
      },
      10000);
  const QString expected =
      QStringLiteral("\"%1\"").arg(QString::fromUtf8(Shared::BuildSettings::ProductVersion));
  if (reply != expected)
    Fail(QStringLiteral("kvo.hello() answered %1").arg(reply.value_or(QString())));

  TEchoPage echo;
  echo.Open();
  const TRunScript bare = echo.Runner();
  TEchoPage relayedEcho(true);
  relayedEcho.Open();

  // Where a bridge call's time goes: window.kvo against an in-page stand-in of the messaging
  // object (the same JSON and message-event steps, answered from a microtask), and the
  // dispatcher alone (below).
  Evaluate(bridge, QLatin1String(StandInScript));

  enum class TRole { Bridge, Reference, Breakdown };
  struct TContender {
    QString Label;
    TRole Role;
    TRunScript Run;
    QString Call;
    QString Before, After;
  };
  const std::vector<TContender> contenders = {
      {QStringLiteral("bridge kvo.hello()"),
       TRole::Bridge,
       bridge,
       QStringLiteral("function () { return kvo.hello(); }"),
       {},
       {}},
      {QStringLiteral("bare echo, return value"),
       TRole::Reference,
       bare,
       QStringLiteral("window.echoCall"),
       {},
       {}},
      {QStringLiteral("bare echo, signal back"),
       TRole::Reference,
       bare,
       QStringLiteral("window.echoBackCall"),
       {},
       {}},
      {QStringLiteral("bare echo through a relay in an isolated world, signal back"),
       TRole::Breakdown,
       relayedEcho.Runner(),
       QStringLiteral("window.echoBackCall"),
       {},
       {}},
      {QStringLiteral("bare echo, signal back from the event loop"),
       TRole::Breakdown,
       bare,
       QStringLiteral("window.echoBackLaterCall"),
       {},
       {}},
      {QStringLiteral("messaging object alone (string echo, no dispatcher)"), TRole::Breakdown,
       bridge, QStringLiteral("window.pingCall"),
       QStringLiteral("window.chrome.webview.addEventListener('message', pingListener)"),
       QStringLiteral("window.chrome.webview.removeEventListener('message', pingListener)")},
      {QStringLiteral("page script alone (stand-in host in the page)"), TRole::Breakdown, bridge,
       QStringLiteral("function () { return kvo.hello(); }"),
       QStringLiteral("window.chrome.webview = standIn"),
       QStringLiteral("window.chrome.webview = realWebview")},
  };
  const size_t RelayedEcho = 3, SameShapeEcho = 4;
  for (const int inFlight : {1, Options.InFlight}) {
    const QString mode = inFlight == 1 ? QStringLiteral("in sequence")
                                       : QStringLiteral("%1 in flight").arg(inFlight);
    std::vector<std::vector<double>> rates(contenders.size());
    std::vector<double> dispatcher;
    // One warm-up run each, then the contenders take turns.
    for (int repeat = -1; repeat < Options.Repeats; ++repeat) {
      for (size_t i = 0; i < contenders.size(); ++i) {
        const TContender& contender = contenders[i];
        if (!contender.Before.isEmpty())
          Evaluate(contender.Run, contender.Before + QStringLiteral("; 0"));
        const double ms = TimeRun(contender.Run,
                                  QStringLiteral("benchRun(%1, %2, %3)")
                                      .arg(contender.Call)
                                      .arg(Options.Calls)
                                      .arg(inFlight),
                                  120000);
        if (!contender.After.isEmpty())
          Evaluate(contender.Run, contender.After + QStringLiteral("; 0"));
        if (repeat >= 0) rates[i].push_back(Options.Calls * 1000.0 / ms);
      }
      const double ms = TimeDispatcher(Options.Calls, inFlight);
      if (repeat >= 0) dispatcher.push_back(Options.Calls * 1000.0 / ms);
    }
    double bestEcho = 0;
    for (size_t i = 0; i < contenders.size(); ++i) {
      Print(QStringLiteral("%1round trips, %2, %3: %4 calls/s (median of %5 runs of %6 calls: %7)")
                .arg(contenders[i].Role == TRole::Breakdown ? QStringLiteral("  ") : QString(),
                     contenders[i].Label, mode)
                .arg(Median(rates[i]), 0, 'f', 0)
                .arg(Options.Repeats)
                .arg(Options.Calls)
                .arg(Runs(rates[i], 0)));
      if (contenders[i].Role == TRole::Reference) bestEcho = std::max(bestEcho, Median(rates[i]));
    }
    Print(QStringLiteral("  dispatcher alone (no engine), %1: %2 calls/s (median of %3 runs: %4)")
              .arg(mode)
              .arg(Median(dispatcher), 0, 'f', 0)
              .arg(Options.Repeats)
              .arg(Runs(dispatcher, 0)));
    const double ratio = Median(rates[0]) / bestEcho;
    Print(QStringLiteral("bridge / faster bare echo, %1: %2 (goal: 0.9 or above, %3)")
              .arg(mode)
              .arg(ratio, 0, 'f', 2)
              .arg(ratio >= 0.9 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    // The echo whose messages have the bridge's shape: a call without a return value, and
    // the answer sent from the event loop as a signal.
    Print(QStringLiteral(
              "  bridge / bare echo of the same shape (signal back from the event loop), %1: %2")
              .arg(mode)
              .arg(Median(rates[0]) / Median(rates[SameShapeEcho]), 0, 'f', 2));
    // What the isolated world's relay costs by itself, and the bridge against it.
    Print(QStringLiteral("  bare echo through a relay / faster bare echo, %1: %2")
              .arg(mode)
              .arg(Median(rates[RelayedEcho]) / bestEcho, 0, 'f', 2));
    Print(QStringLiteral("  bridge / bare echo through a relay, %1: %2")
              .arg(mode)
              .arg(Median(rates[0]) / Median(rates[RelayedEcho]), 0, 'f', 2));
  }
}

// ---- 2. Page load with many images ----

struct TImageApp {
  QString Folder;
  QStringList Files;
  qint64 ImageBytes = 0;
};

TImageApp MakeImageApp(const QString& Folder, int Images) {
  TImageApp app;
  app.Folder = Folder;
  QDir().mkpath(Folder + QStringLiteral("img"));
  QByteArray page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Images</title>"
      "<style>img { width: 22px; height: 22px; }</style></head><body>\n";
  QRandomGenerator random(1);
  for (int i = 0; i < Images; ++i) {
    // Noise does not compress: each image is a distinct PNG of about 1.5 KiB.
    QImage image(22, 22, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString name = QStringLiteral("img/%1.png").arg(i, 4, 10, QLatin1Char('0'));
    if (!WriteFile(Folder + name, buffer.data())) Fail(QStringLiteral("cannot write ") + name);
    app.Files.append(name);
    app.ImageBytes += buffer.data().size();
    page += "<img src=\"" + name.toUtf8() + "\">\n";
  }
  page +=
      "<script>window.addEventListener('load', function () {"
      "  var loaded = 0;"
      "  for (var i = 0; i < document.images.length; i++)"
      "    if (document.images[i].complete && document.images[i].naturalWidth > 0) loaded++;"
      "  window.chrome.webview.postMessage('" +
      ImagesLoaded.toUtf8() +
      "' + loaded);"
      "});</script></body></html>\n";
  WriteFile(Folder + QStringLiteral("index.html"), page);
  app.Files.prepend(QStringLiteral("index.html"));
  return app;
}

struct TLoad {
  double Milliseconds = 0;
  double ServingMilliseconds = 0;
  int Requests = 0;
};

// One load of the image page in a new profile with an empty cache.
TLoad LoadOnce(const QString& UserDataFolder, const Browser::TAppArchive* ExeZip,
               const QString& AppDirPath, int Images) {
  TLoad load;
  {
    TBenchHost host(UserDataFolder, ExeZip, AppDirPath);
    // The profile and its first renderer start before the clock does.
    bool blank = false;
    host.View().OnNavigationCompleted = [&](bool) { blank = true; };
    host.View().Navigate(QStringLiteral("about:blank"));
    WaitUntil([&] { return blank; }, 30000);
    host.View().OnNavigationCompleted = nullptr;

    QElapsedTimer timer;
    std::optional<qint64> doneNs;
    int loaded = -1;
    host.OnNotice = [&](const QString& Text) {
      if (!Text.startsWith(ImagesLoaded)) return false;
      doneNs = timer.nsecsElapsed();
      loaded = Text.mid(ImagesLoaded.size()).toInt();
      return true;
    };
    host.ServingNs = 0;
    host.Requests = 0;
    timer.start();
    host.View().Navigate(QStringLiteral("file:///index.html"));
    if (!WaitUntil([&] { return doneNs.has_value(); }, 120000))
      Fail(QStringLiteral("the image page did not finish loading"));
    if (loaded != Images) Fail(QStringLiteral("%1 of %2 images loaded").arg(loaded).arg(Images));
    load.Milliseconds = double(*doneNs) / 1e6;
    load.ServingMilliseconds = double(host.ServingNs) / 1e6;
    load.Requests = host.Requests;
  }
  // Lets the engine let go of the profile before the next one starts.
  Pause(200);
  return load;
}

void BenchmarkPageLoad(const TOptions& Options, const QString& Work) {
  const TImageApp app = MakeImageApp(Work + QStringLiteral("/image-app/"), Options.Images);
  const QByteArray bytes = ArchiveOf(app.Folder, app.Files, Work + QStringLiteral("/images.zip"));
  Browser::TAppArchive archive;
  if (archive.Open(bytes, Shared::GetArchivePassword()) != Browser::TAppArchiveResult::Success)
    Fail(QStringLiteral("cannot open the image archive"));
  Print(QStringLiteral("image page: %1 distinct PNGs, %2 KiB in all (%3 bytes each on average), "
                       "archive %4 KiB")
            .arg(Options.Images)
            .arg(double(app.ImageBytes) / 1024, 0, 'f', 0)
            .arg(app.ImageBytes / std::max(1, Options.Images))
            .arg(double(bytes.size()) / 1024, 0, 'f', 0));

  struct TSource {
    QString Label;
    const Browser::TAppArchive* ExeZip;
    QString AppDirPath;
    std::vector<TLoad> Loads;
  };
  std::vector<TSource> sources = {
      {QStringLiteral("archive in memory"), &archive, Work + QStringLiteral("/empty/"), {}},
      {QStringLiteral("folder"), nullptr, app.Folder, {}},
  };
  int profile = 0;
  for (int repeat = -1; repeat < Options.Loads; ++repeat) {
    for (TSource& source : sources) {
      const TLoad load = LoadOnce(Work + QStringLiteral("/load-profile-%1/").arg(++profile),
                                  source.ExeZip, source.AppDirPath, Options.Images);
      if (repeat >= 0) source.Loads.push_back(load);
    }
  }
  std::vector<double> medians;
  for (const TSource& source : sources) {
    std::vector<double> times, serving;
    for (const TLoad& load : source.Loads) {
      times.push_back(load.Milliseconds);
      serving.push_back(load.ServingMilliseconds);
    }
    medians.push_back(Median(times));
    Print(QStringLiteral("page load, %1 images from the %2: %3 ms (median of %4 loads: %5)")
              .arg(Options.Images)
              .arg(source.Label)
              .arg(Median(times), 0, 'f', 1)
              .arg(Options.Loads)
              .arg(Runs(times, 1)));
    Print(
        QStringLiteral("  time inside the file server, from the %1: %2 ms for %3 requests (median)")
            .arg(source.Label)
            .arg(Median(serving), 0, 'f', 1)
            .arg(source.Loads.empty() ? 0 : source.Loads.front().Requests));
  }
  const double ratio = medians[0] / medians[1];
  Print(QStringLiteral("page load archive / folder: %1 (target <= 1.20: %2)")
            .arg(ratio, 0, 'f', 2)
            .arg(ratio <= 1.2 ? QStringLiteral("met") : QStringLiteral("NOT met")));
  Print(
      QStringLiteral("cache: every load in a new profile with an empty cache folder (cold), whose "
                     "first page (about:blank) is up before the clock starts; the folder's files "
                     "are in the system's page cache"));
}

QString CpuModel() {
  QFile file(QStringLiteral("/proc/cpuinfo"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown CPU");
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith("model name"))
      return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
  return QStringLiteral("unknown CPU");
}

std::optional<TOptions> ParseOptions(const QStringList& Arguments) {
  TOptions options;
  const std::vector<std::pair<QString, int*>> names = {
      {QStringLiteral("--calls"), &options.Calls},
      {QStringLiteral("--in-flight"), &options.InFlight},
      {QStringLiteral("--repeats"), &options.Repeats},
      {QStringLiteral("--images"), &options.Images},
      {QStringLiteral("--loads"), &options.Loads},
  };
  for (int i = 1; i < Arguments.size(); i += 2) {
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const auto& n) { return n.first == Arguments[i]; });
    bool ok = false;
    const int value = i + 1 < Arguments.size() ? Arguments[i + 1].toInt(&ok) : 0;
    if (found == names.end() || !ok || value < 1) return std::nullopt;
    *found->second = value;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // A private HOME and XDG folders: the engine writes nothing into the user's own.
  QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lumetra-bridge-bench-XXXXXX"));
  if (!work.isValid()) {
    std::fprintf(stderr, "BridgeBenchmark: cannot make a temporary folder\n");
    return 1;
  }
  const QByteArray root = QFile::encodeName(work.path());
  for (const char* dir :
       {"/home/.config", "/home/.local/share", "/home/.cache", "/runtime", "/empty"})
    QDir().mkpath(work.path() + QLatin1String(dir));
  QFile::setPermissions(work.path() + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("HOME", (root + "/home").constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/home/.cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  Platform::PrepareWebEngine();
  QApplication application(argc, argv);
  const std::optional<TOptions> options = ParseOptions(QApplication::arguments());
  if (!options) {
    std::fprintf(stderr,
                 "usage: BridgeBenchmark [--calls N] [--in-flight K] [--repeats R] "
                 "[--images M] [--loads L]\n");
    return 2;
  }

  Print(QStringLiteral("machine: %1 CPUs (%2), %3")
            .arg(QThread::idealThreadCount())
            .arg(CpuModel(), QSysInfo::prettyProductName()));
  Print(QStringLiteral("Qt %1 (built with %2), Qt WebEngine %3, Chromium %4, platform %5")
            .arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR),
                 QLatin1String(qWebEngineVersion()), QLatin1String(qWebEngineChromiumVersion()),
                 QGuiApplication::platformName()));
  try {
    BenchmarkBridge(*options, work.path());
    BenchmarkPageLoad(*options, work.path());
  } catch (const TBenchFailure& failure) {
    std::fprintf(stderr, "BridgeBenchmark: %s\n", failure.Why.toUtf8().constData());
    return 1;
  }
  return 0;
}
