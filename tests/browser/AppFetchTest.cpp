// fetch() of the app's own files in the real engine, as a browser gives it: in the app's
// pages, their frames and their dedicated workers (classic and module), with WebAssembly
// streaming and ES modules beside it; in the designer's preview (the app folder) and in a
// compiled app (the archive, with the app's own script run before the page's).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "browser/AppArchive.h"
#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/SiteServer.h"
#include "shared/Calculations.h"
#include "shared/TestArchive.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using Lumetra::Browser::TAppArchive;
using Lumetra::Browser::TAppArchiveResult;
using Lumetra::Browser::TBrowserForm;
using namespace Lumetra::Tests;

namespace {

// A WebAssembly module of one function, add(i32, i32) -> i32.
const QByteArray AddModule = QByteArray::fromHex(
    "0061736d01000000"  // magic, version 1
    "0107016002"
    "7f7f"
    "017f"                      // types: (i32, i32) -> i32
    "03020100"                  // functions: one of type 0
    "070701036164640000"        // exports: "add" = function 0
    "0a09010700200020016a0b");  // code: local.get 0, local.get 1, i32.add

// The page notes each result by its name in `results`; `expected` says how many to wait for.
const char FetchPage[] = R"HTML(<!DOCTYPE html><html><head><title>Fetch</title></head><body>
<iframe src="frame.html"></iframe>
<script>
window.results = {};
window.expected = 0;
function note(name, promise) {
  expected++;
  promise.then(function (v) { results[name] = String(v); },
               function (e) { results[name] = "rejected " + e.name; });
}
function text(r) { return r.text(); }
function fromWorker(address, options) {
  return new Promise(function (resolve) {
    var worker = new Worker(address, options);
    worker.onmessage = function (e) { resolve(e.data); };
    worker.onerror = function (e) { resolve("worker error " + e.message); };
  });
}
note("response", fetch("text.txt").then(function (r) {
  return [r.status, r.statusText, r.ok, r.type, r.redirected, r.url,
          r.headers.get("Content-Type"), r instanceof Response].join(" | ");
}));
note("text", fetch("text.txt").then(text));
note("json", fetch("data/data.json").then(function (r) { return r.json(); })
                                    .then(function (j) { return j.name; }));
note("absolute", fetch("kvo-app://app/text.txt").then(text));
note("file address", fetch("file:///data/data.json").then(function (r) { return r.json(); })
                                                  .then(function (j) { return j.name; }));
note("fragment and query", fetch("text.txt?v=2#part").then(function (r) { return r.url; }));
note("url object", fetch(new URL("text.txt", location.href)).then(text));
note("request", fetch(new Request("text.txt", {method: "POST", body: "sent",
                                               headers: {"X-Asked": "1"}})).then(text));
note("head", fetch("text.txt", {method: "HEAD"}).then(function (r) {
  return r.status + " " + (r.body === null);
}));
note("arrayBuffer", fetch("add.wasm").then(function (r) { return r.arrayBuffer(); })
                                     .then(function (b) { return b.byteLength; }));
note("blob", fetch("data/data.json").then(function (r) { return r.blob(); })
                                    .then(function (b) { return b.type + " " + b.size; }));
note("clone", fetch("text.txt").then(function (r) {
  var copy = r.clone();
  return Promise.all([r.text(), copy.text()]).then(function (t) {
    return t.join(" + ") + " | " + copy.url + " | " + copy.type;
  });
}));
note("body", fetch("text.txt").then(function (r) { return r.body.getReader().read(); })
                              .then(function (chunk) { return chunk.value.byteLength; }));
note("missing", fetch("missing.txt"));
note("aborted before", (function () {
  var c = new AbortController(); c.abort(); return fetch("text.txt", {signal: c.signal});
})());
note("aborted while", (function () {
  var c = new AbortController(); var p = fetch("text.txt", {signal: c.signal});
  c.abort(); return p;
})());
note("used body", (function () {
  var r = new Request("text.txt", {method: "POST", body: "x"});
  return r.text().then(function () { return fetch(r); });
})());
note("wasm", WebAssembly.instantiateStreaming(fetch("add.wasm")).then(function (m) {
  return m.instance.exports.add(2, 3);
}));
note("import", import("./lib/value.mjs").then(function (m) { return m.value; }));
note("worker", fromWorker("workers/classic.js"));
note("strict worker", fromWorker("workers/strict.js"));
note("module worker", fromWorker("workers/module.mjs", {type: "module"}));
note("other origin", fetch("%1/open.txt").then(text));
note("picked file", fetch("file://%2").then(function (r) {
  return r.text().then(function (t) { return [t, r.redirected, r.url].join(" | "); });
}));
note("data address", fetch("data:text/plain,plain data").then(text));
note("frame", new Promise(function (resolve) {
  addEventListener("message", function (e) { resolve(e.data); });
}));
note("early", window.early || Promise.resolve("no script before the page"));
</script>
<script type="module">
import {value} from "./lib/value.mjs";
results["static import"] = value;
</script></body></html>)HTML";

// Runs in the page's iframe and fetches data/data.json relative to frame.html; it posts to the
// parent on rejection as well as on success, so the page's "frame" promise settles either way,
// here with "frame json name".
const char FramePage[] =
    "<!DOCTYPE html><html><body><script>"
    "fetch('data/data.json').then(function (r) { return r.json(); })"
    ".then(function (j) { parent.postMessage('frame ' + j.name, '*'); },"
    "      function (e) { parent.postMessage('frame rejected ' + e.name, '*'); });"
    "</script></body></html>";

// A classic worker: relative addresses resolve against its own address (workers/).
const char ClassicWorker[] =
    "fetch('../text.txt').then(function (r) { return r.text(); })"
    ".then(function (t) { postMessage('classic ' + t); },"
    "      function (e) { postMessage('classic rejected ' + e.name); });";

// A classic worker in strict mode: it stays so with fetch() put in front of it.
const char StrictWorker[] =
    "/* a licence */\n// and a line\n'use strict';\n"
    "var strict = (function () { return this === undefined; })();"
    "fetch('../text.txt').then(function (r) { return r.text(); })"
    ".then(function (t) { postMessage('strict ' + strict + ' ' + t); },"
    "      function (e) { postMessage('strict rejected ' + e.name); });";

// A module worker whose imported module fetches before the worker's own module runs.
const char ModuleWorker[] =
    "import {loaded} from './loads.mjs';\n"
    "const wasm = await WebAssembly.instantiateStreaming(fetch('../add.wasm'));\n"
    "postMessage('module ' + loaded + ' ' + wasm.instance.exports.add(40, 2));";
// Served as workers/loads.mjs; its top-level await holds back ModuleWorker's body until the fetch
// settles, so `loaded` is already the JSON name when the worker posts, and with add(40, 2) the
// answer is "module json name 42".
const char LoadingModule[] =
    "export const loaded = await fetch('../data/data.json').then((r) => r.json())"
    "    .then((j) => j.name, (e) => 'rejected ' + e.name);";

// One expected result: Name is a key of the page's `results`, and Value is the string note()
// stored there; ExpectEveryResult puts FPickedFile in place of a "%1" in Value and adds quotes
// before comparing.
struct TExpected {
  const char* Name;
  const char* Value;
};

// Every result of FetchPage but "early", which depends on how the page is served.
const TExpected Expected[] = {
    {"response",
     "200 | OK | true | basic | false | kvo-app://app/text.txt | text/plain; charset=utf-8 | true"},
    {"text", "some text"},
    {"json", "json name"},
    {"absolute", "some text"},
    {"file address", "json name"},
    {"fragment and query", "kvo-app://app/text.txt?v=2"},
    {"url object", "some text"},
    {"request", "some text"},
    {"head", "200 true"},
    {"arrayBuffer", "41"},
    {"blob", "application/json; charset=utf-8 21"},
    {"clone", "some text + some text | kvo-app://app/text.txt | basic"},
    {"body", "9"},
    // The app scheme answers a file that is not there with a network error.
    {"missing", "rejected TypeError"},
    {"aborted before", "rejected AbortError"},
    {"aborted while", "rejected AbortError"},
    {"used body", "rejected TypeError"},
    {"wasm", "5"},
    {"import", "module value"},
    {"static import", "module value"},
    {"worker", "classic some text"},
    {"strict worker", "strict true some text"},
    {"module worker", "module json name 42"},
    {"other origin", "open to all"},
    // A file the user picked, by its full path, under its own origin (as XHR reads it).
    {"picked file", "picked by the user | true | kvo-app://local%1"},
    {"data address", "plain data"},
    {"frame", "frame json name"},
};

TEntries AppFiles(const QString& SiteOrigin, const QString& PickedFile) {
  return {
      {QStringLiteral("index.html"),
       QString::fromLatin1(FetchPage).arg(SiteOrigin, PickedFile).toUtf8()},
      {QStringLiteral("frame.html"), FramePage},
      {QStringLiteral("text.txt"), "some text"},
      {QStringLiteral("data/data.json"), "{\"name\": \"json name\"}"},
      {QStringLiteral("add.wasm"), AddModule},
      {QStringLiteral("lib/value.mjs"), "export const value = 'module value';"},
      {QStringLiteral("workers/classic.js"), ClassicWorker},
      {QStringLiteral("workers/strict.js"), StrictWorker},
      {QStringLiteral("workers/module.mjs"), ModuleWorker},
      {QStringLiteral("workers/loads.mjs"), LoadingModule},
  };
}

// SetUp prepares what both modes share; each test then sets the form up as a preview or a compiled
// app, calls OpenAndWait and compares every result.
class AppFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the engine's user data at a fresh temporary folder, set in the environment before any
    // browser of this test is created.
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());
    // NewTempDir's result is joined to names without a separator, here and in the tests, so it
    // ends with one.
    FPickedFile = NewTempDir(QStringLiteral("user")) + QStringLiteral("picked.txt");
    WriteFileBytes(FPickedFile, "picked by the user");
    // The wildcard Access-Control-Allow-Origin header lets the app page read this answer from
    // another origin; "other origin" expects "open to all".
    FSite.Add(QStringLiteral("/open.txt"), "open to all", "text/plain",
              "Access-Control-Allow-Origin: *\r\n");
    FForm = HostedBrowserForm(FHost);
    // Request handling must be on for the form to answer the app's file addresses in either mode.
    FForm->SetHandleRequests(true);
    FHost->resize(500, 400);
    FHost->show();
  }
  void TearDown() override {
    // FPage wraps the form that lives in FHost, so it is released first.
    FPage.reset();
    FHost.reset();
  }

  // Opens the start page and waits for all its results; the results as "name=value" lines.
  void OpenAndWait() {
    // Called after the test's setters, so the browser starts with the folder, the archive and the
    // app script already chosen.
    FForm->InitializeBrowser();
    ASSERT_NE(FForm->Browser(), nullptr);
    FPage = std::make_unique<TFormPage>(*FForm);
    ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
    const bool all = WaitUntil(
        [&] {
          // note() counts each call in `expected`, but the module script stores "static import"
          // without it, so the page is done at expected + 1 keys: 27 notes, 28 keys. `expected` is
          // complete before any promise callback runs, and rejections are stored too. Only a
          // promise that never settles, such as a silent worker or frame, reaches the 60-second
          // limit.
          return FPage->Evaluate(QStringLiteral("Object.keys(results).length >= expected + 1")) ==
                 QStringLiteral("true");
        },
        60000);
    // EXPECT lets the per-name checks still run after a time-out; the message shows the results
    // stored so far, so the missing names can be seen.
    EXPECT_TRUE(all) << FPage->Evaluate(QStringLiteral("JSON.stringify(results)")).toStdString();
  }
  // Evaluate gives a string result in its JSON form, quotes included, so expected values go
  // through JsonString.
  QString Result(const char* Name) {
    return FPage->Evaluate(QStringLiteral("results[%1]").arg(JsonString(QLatin1String(Name))));
  }
  static QString JsonString(const QString& Text) {
    return QLatin1Char('"') + Text + QLatin1Char('"');
  }
  void ExpectEveryResult() {
    for (const TExpected& expected : Expected)
      EXPECT_EQ(Result(expected.Name),
                JsonString(QString::fromLatin1(expected.Value).replace("%1", FPickedFile)))
          << expected.Name;
  }

  TTestLoader FLoader;
  TSiteServer FSite;
  // The compiled-app test hands the form this archive's address; declared before FHost, it is
  // destroyed after the form's host.
  TAppArchive FArchive;
  std::unique_ptr<QWidget> FHost;
  // Points into FHost; the fixture never deletes it, and TearDown's reset of FHost ends its use.
  TBrowserForm* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
  QString FPickedFile;
};

// Preview mode: only an app folder is set, with no archive and no app script, so "early" gets the
// page's fallback text.
TEST_F(AppFetchTest, ThePreviewsPagesFetchTheAppFolder) {
  const QString folder = NewTempDir(QStringLiteral("app"));
  for (const auto& [name, content] : AppFiles(FSite.Origin(), FPickedFile)) {
    // Names such as data/data.json and workers/module.mjs need their subfolders made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + name).absolutePath()));
    WriteFileBytes(folder + name, content);
  }
  FForm->SetAppDirPath(folder);
  OpenAndWait();
  ExpectEveryResult();
  EXPECT_EQ(Result("early"), QStringLiteral("\"no script before the page\""));
}

// Compiled-app mode: the same files come from an encrypted archive, and an app script given to the
// form runs before the page's own.
TEST_F(AppFetchTest, ACompiledAppsPagesAndItsOwnScriptFetchTheArchive) {
  TEntries entries;
  for (const auto& [name, content] : AppFiles(FSite.Origin(), FPickedFile))
    entries.push_back({QStringLiteral("app/") + name, content});
  ASSERT_EQ(FArchive.Open(MakeArchive(entries), Lumetra::Shared::GetArchivePassword()),
            TAppArchiveResult::Success);
  FForm->SetIsRuntime(true);
  FForm->SetRuntimeAppID(QStringLiteral("fetch-app"));
  FForm->SetExeZip(&FArchive);
  FForm->SetAppDirName(QStringLiteral("app"));
  // An empty folder serves as the program's folder. The server asks it only for names the archive
  // lacks, so every app file fetched here comes from the archive.
  FForm->SetAppDirPath(NewTempDir(QStringLiteral("program")));
  FForm->SetWithExternal(true);
  // The app's own script runs before the page's, and fetches already.
  FForm->SetWebviewJavascript(
      QStringLiteral("if (window === top) window.early = fetch('text.txt').then(function (r) {"
                     "  return 'app script ' + r.status; });"));
  OpenAndWait();
  ExpectEveryResult();
  // Status 200 shows that the fetch the app script made before the page's script was answered.
  EXPECT_EQ(Result("early"), QStringLiteral("\"app script 200\""));
}

}  // namespace
