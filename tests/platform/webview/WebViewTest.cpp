// The browser-engine layer over the real engine, headless: app pages served through the app
// scheme by a file handler (the app's files held in memory), and page messaging both ways.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "platform/webview/AppScheme.h"
#include "platform/webview/QtWebView.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// Fills an image of the given size with one colour and returns it encoded as PNG bytes. The page
// test reads `naturalWidth` back, so the width given here (3) shows that the served bytes were
// decoded as an image.
QByteArray PngImage(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

// One servable file: the MIME type handed back with the response, and the body bytes.
struct TAppFile {
  QString MIMEType;
  QByteArray Content;
};

// The app's files by path (percent escapes decoded, no query).
const std::map<QString, TAppFile> AppFiles = {
    {QStringLiteral("/index.html"),
     {QStringLiteral("text/html"),
      "<!DOCTYPE html><html><head><title>Start</title>"
      "<link rel=\"stylesheet\" href=\"css/site.css\">"
      "<script src=\"js/app.js\"></script>"
      "<script src=\"file:///js/full%20address.js\"></script>"
      "<script>"
      "window.received = []; window.pageSawAdded = typeof window.added;"
      "chrome.webview.addEventListener('message', function (e) { received.push(e.data); });"
      "chrome.webview.postMessage('ping');"
      "chrome.webview.postMessage({ n: 1, text: 'x' });"
      "</script></head>"
      "<body><img id=\"pic\" src=\"img/pic.png\"><a id=\"next\" href=\"sub/next.html\">next</a>"
      "<a id=\"full\" href=\"file:///sub/next.html?from=full\">full</a>"
      "</body></html>"}},
    {QStringLiteral("/css/site.css"),
     {QStringLiteral("text/css"), "body { color: rgb(1, 2, 3); }"}},
    {QStringLiteral("/js/app.js"),
     {QStringLiteral("text/javascript"), "window.scriptRan = 'relative';"}},
    {QStringLiteral("/js/full address.js"),
     {QStringLiteral("text/javascript"), "window.fullAddressRan = 'full';"}},
    {QStringLiteral("/img/pic.png"), {QStringLiteral("image/png"), PngImage(3, 2)}},
    {QStringLiteral("/sub/next.html"),
     {QStringLiteral("text/html"),
      "<!DOCTYPE html><html><head><title>Next</title>"
      "<link rel=\"stylesheet\" href=\"../css/site.css\"></head><body>next</body></html>"}},
};

// The app's file that `FileAddress` names; none for any other address.
std::optional<TWebResponse> ServeAppFile(const QString& FileAddress) {
  const auto file = AppFiles.find(QUrl(FileAddress).path());
  // An address whose path is not in the table gets no response, which the missing-file test
  // expects to fail the navigation.
  if (file == AppFiles.end()) return std::nullopt;
  // The type and bytes come from the table entry; the remaining fields are the same for every file
  // served.
  return TWebResponse{file->second.MIMEType, file->second.Content, true, {}};
}

// One JSON value text as a QJsonValue (undefined for text that is not JSON).
QJsonValue ParseValue(const QString& Json) {
  // `fromJson` only accepts an object or an array at top level, so the text is wrapped in brackets
  // to let scalars through: "7" becomes "[7]" and yields 7. Text that does not parse, such as
  // "undefined", gives no array and so returns Undefined.
  const QJsonDocument document = QJsonDocument::fromJson(("[" + Json + "]").toUtf8());
  return document.isArray() ? document.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

// Each test gets a new view that records every address the handler was asked for, every navigation
// result and every page message. Tests wait on these lists growing rather than on fixed delays.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh temporary user-data folder per test keeps profile state such as local storage from
    // passing between tests.
    FView = std::make_unique<TQtWebView>(NewTempDir(QStringLiteral("userdata")));
    // The address is recorded before it is served, so requests for files missing from the table
    // show up too.
    FView->SetFileHandler([this](const QString& FileAddress) {
      FRequested.append(FileAddress);
      return ServeAppFile(FileAddress);
    });
    FView->OnNavigationCompleted = [this](bool Success) { FCompleted.push_back(Success); };
    FView->OnWebMessageReceived = [this](const TWebMessage& Message) {
      FMessages.push_back(Message);
    };
    FView->Widget()->resize(400, 300);
    FView->Widget()->show();
  }

  // Opens `Address` and waits for the end of its navigation; whether it loaded.
  bool Open(const QString& Address) {
    // Counting completions before navigating lets `Open` tell this navigation's result from
    // earlier ones. It returns false both when no new completion arrives within `WaitUntil`'s time
    // and when the last one reports failure.
    const size_t before = FCompleted.size();
    FView->Navigate(Address);
    return WaitUntil([&] { return FCompleted.size() > before; }) && FCompleted.back();
  }

  // The JSON text of `Script`'s result in the current page.
  QString Evaluate(const QString& Script) {
    // The callback may run only later from the event loop, so the result is held in an optional
    // while `WaitUntil` runs events. On timeout the failure names the script and an empty string
    // is returned.
    std::optional<QString> result;
    FView->ExecuteScript(Script, [&](const QString& Json) { result = Json; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); })) << Script.toStdString();
    return result.value_or(QString());
  }

  std::unique_ptr<TQtWebView> FView;
  QStringList FRequested;
  // One entry per completed navigation, true when the page loaded.
  std::vector<bool> FCompleted;
  // Every message the page posted, in arrival order, as the host received it.
  std::vector<TWebMessage> FMessages;
};

TEST(AppSchemeAddressTest, MapsFileAddressesToTheOneHostAndBack) {
  struct TCase {
    const char* File;
    const char* App;
  } cases[] = {
      {"file:///index.html", "kvo-app://app/index.html"},
      {"file:///", "kvo-app://app/"},
      {"file:///img/My%20Logo%C3%A9.png?v=1#top", "kvo-app://app/img/My%20Logo%C3%A9.png?v=1#top"},
      {"file:///home/user/app/start.html", "kvo-app://app/home/user/app/start.html"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const QUrl file = QUrl::fromEncoded(c.File), app = QUrl::fromEncoded(c.App);
    EXPECT_TRUE(IsFileAddress(file));
    EXPECT_TRUE(IsAppAddress(app));
    // Comparing fully encoded text shows that escapes such as %20 and %C3%A9 pass through the
    // mapping as escapes, not decoded.
    EXPECT_EQ(FileAddressToAppAddress(file).toString(QUrl::FullyEncoded), c.App);
    EXPECT_EQ(AppAddressToFileAddress(app).toString(QUrl::FullyEncoded), c.File);
  }
  // An app address with no path at all maps back to the root file address.
  EXPECT_EQ(AppAddressToFileAddress(QUrl(QStringLiteral("kvo-app://app"))).toString(),
            QStringLiteral("file:///"));
  // Other addresses pass unchanged either way.
  for (const char* other : {"https://example.org/a.html", "kvo-app://other/a.html",
                            "data:text/plain,x", "file://server/share/a.html"}) {
    SCOPED_TRACE(other);
    const QUrl address = QUrl::fromEncoded(other);
    // A file address naming a server, a kvo-app address with a host other than "app", and other
    // schemes are all left alone by both mappings.
    EXPECT_EQ(FileAddressToAppAddress(address), address);
    EXPECT_EQ(AppAddressToFileAddress(address), address);
  }
}

TEST_F(WebViewTest, ServesThePageWithItsScriptsStyleAndImage) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///index.html"));
  // The image may finish after the navigation completes, so the test polls the element's
  // `complete` flag before reading its width.
  ASSERT_TRUE(WaitUntil([&] {
    return Evaluate(QStringLiteral("document.getElementById('pic').complete")) ==
           QStringLiteral("true");
  }));
  // One script gathers every value into a single object, so one `Evaluate` round trip answers all
  // the checks. The XHR is synchronous, so its text is already in that object.
  const QJsonObject page =
      ParseValue(Evaluate(QStringLiteral("({ script: window.scriptRan, full: window.fullAddressRan,"
                                         "   color: getComputedStyle(document.body).color,"
                                         "   width: document.getElementById('pic').naturalWidth,"
                                         "   protocol: location.protocol,"
                                         "   xhr: (function () { var r = new XMLHttpRequest();"
                                         "     r.open('GET', 'css/site.css', false); r.send(); "
                                         "return r.responseText; })() })")))
          .toObject();
  EXPECT_EQ(page.value("script").toString(), QStringLiteral("relative"));
  // A resource named by its full file:/// address is redirected into the scheme as well.
  EXPECT_EQ(page.value("full").toString(), QStringLiteral("full"));
  EXPECT_EQ(page.value("color").toString(), QStringLiteral("rgb(1, 2, 3)"));
  EXPECT_EQ(page.value("width").toInt(), 3);
  EXPECT_EQ(page.value("protocol").toString(), QStringLiteral("kvo-app:"));
  EXPECT_EQ(page.value("xhr").toString(), QStringLiteral("body { color: rgb(1, 2, 3); }"));
  // The handler saw every request in its file:/// form, escapes kept.
  EXPECT_TRUE(FRequested.contains(QStringLiteral("file:///js/full%20address.js")))
      << FRequested.join(' ').toStdString();
  EXPECT_TRUE(FRequested.contains(QStringLiteral("file:///img/pic.png")));
}

// The relative link "sub/next.html" and the next page's stylesheet "../css/site.css" must both
// resolve inside the scheme. `Address()` must report the new page in file form.
TEST_F(WebViewTest, RelativeLinkStaysInsideTheScheme) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  const size_t before = FCompleted.size();
  // No callback is given; the click starts a navigation, so the test waits for a new completion
  // rather than for the script.
  FView->ExecuteScript(QStringLiteral("document.getElementById('next').click()"));
  ASSERT_TRUE(WaitUntil([&] { return FCompleted.size() > before; }));
  EXPECT_TRUE(FCompleted.back());
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///sub/next.html"));
  EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QStringLiteral("\"Next\""));
  EXPECT_EQ(Evaluate(QStringLiteral("getComputedStyle(document.body).color")),
            QStringLiteral("\"rgb(1, 2, 3)\""));
}

TEST_F(WebViewTest, LinkByFullFileAddressIsServedThroughTheScheme) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  const size_t before = FCompleted.size();
  FView->ExecuteScript(QStringLiteral("document.getElementById('full').click()"));
  ASSERT_TRUE(WaitUntil([&] { return FCompleted.size() > before; }));
  EXPECT_TRUE(FCompleted.back());
  // `Address()` gives the file form with its query kept, while the page's own location shows the
  // kvo-app form. Both sides of the mapping are thus checked on one navigation.
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///sub/next.html?from=full"));
  EXPECT_EQ(Evaluate(QStringLiteral("location.href")),
            QStringLiteral("\"kvo-app://app/sub/next.html?from=full\""));
  EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QStringLiteral("\"Next\""));
}

TEST_F(WebViewTest, NavigateTakesAFilePath) {
  ASSERT_TRUE(Open(QStringLiteral("/js/full address.js")));
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///js/full%20address.js"));
  // The first request the handler saw is the navigated file itself, in escaped form.
  EXPECT_EQ(FRequested.value(0), QStringLiteral("file:///js/full%20address.js"));
  // With "/" as the current directory, "sub/next.html" resolves to "/sub/next.html", which the
  // table holds.
  ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/")));
  ASSERT_TRUE(Open(QStringLiteral("sub/next.html")));
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///sub/next.html"));
  EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QStringLiteral("\"Next\""));
}

TEST_F(WebViewTest, ServingOffLeavesFileAddressesToTheEngine) {
  FView->SetFileHandler({});
  // There is no /index.html on disk: the engine's own file loading fails.
  EXPECT_FALSE(Open(QStringLiteral("file:///index.html")));
  EXPECT_TRUE(FRequested.isEmpty());
  // `Address()` still reports the requested address after the failed load.
  EXPECT_EQ(FView->Address(), QStringLiteral("file:///index.html"));
}

// Replaces the fixture's view with one on a folder the test keeps, to check that the engine writes
// its storage under that folder.
TEST_F(WebViewTest, ProfileKeepsItsDataInTheUserDataFolder) {
  const QString userData = NewTempDir(QStringLiteral("ownuserdata"));
  FView = std::make_unique<TQtWebView>(userData);
  // Every address gets the same small page, so "store.html" loads although it is not in the table.
  FView->SetFileHandler([this](const QString&) -> std::optional<TWebResponse> {
    return TWebResponse{QStringLiteral("text/html"), "<html><body>stored</body></html>", true, {}};
  });
  FView->OnNavigationCompleted = [this](bool Success) { FCompleted.push_back(Success); };
  ASSERT_TRUE(Open(QStringLiteral("file:///store.html")));
  EXPECT_EQ(Evaluate(QStringLiteral("localStorage.setItem('k', 'v'); localStorage.getItem('k')")),
            QStringLiteral("\"v\""));
  // The storage folder can appear only after the write has been flushed, so its existence is
  // polled.
  EXPECT_TRUE(WaitUntil([&] { return QDir(userData + QStringLiteral("Storage")).exists(); }));
}

// A file the handler has no answer for fails the navigation, yet the request did reach the
// handler.
TEST_F(WebViewTest, MissingFileFailsTheNavigation) {
  EXPECT_FALSE(Open(QStringLiteral("file:///missing.html")));
  EXPECT_TRUE(FRequested.contains(QStringLiteral("file:///missing.html")));
}

// The index page's inline script posts 'ping' and then an object, so the load alone brings two
// messages.
TEST_F(WebViewTest, PageMessagesReachTheHostWithTheirSource) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= 2; }));
  EXPECT_EQ(FMessages[0].WebMessageAsString, QStringLiteral("ping"));
  EXPECT_EQ(FMessages[0].WebMessageAsJson, QStringLiteral("\"ping\""));
  // The source is reported in file form, although the page runs under kvo-app. `FromAppFiles`
  // marks a page served through the handler.
  EXPECT_EQ(FMessages[0].Source, QStringLiteral("file:///index.html"));
  EXPECT_TRUE(FMessages[0].FromAppFiles);
  // An object message has no string form; only its JSON text is filled.
  EXPECT_FALSE(FMessages[1].WebMessageAsString.has_value());
  EXPECT_EQ(FMessages[1].WebMessageAsJson, QStringLiteral("{\"n\":1,\"text\":\"x\"}"));

  // Strings with quotes and line breaks arrive as they were posted.
  FView->ExecuteScript(QStringLiteral("chrome.webview.postMessage('a \"b\"\\n\\u00e9')"));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= 3; }));
  EXPECT_EQ(FMessages[2].WebMessageAsString, QStringLiteral("a \"b\"\n\u00e9"));
  EXPECT_EQ(FMessages[2].WebMessageAsJson, QStringLiteral("\"a \\\"b\\\"\\n\u00e9\""));
}

// A document that is neither the app's nor a local file has no messaging object; one that
// writes to the relay's events by hand is reported as what it is.
TEST_F(WebViewTest, MessageFromAPageNotServedFromTheAppFilesSaysSo) {
  // The data: page records whether either messaging object exists, then dispatches the relay's
  // event itself with a detail of its own choosing.
  ASSERT_TRUE(Open(QStringLiteral(
      "data:text/html,<script>window.had = typeof (window.chrome && window.chrome.webview) + "
      "typeof window.qt;document.dispatchEvent(new "
      "CustomEvent('kvo-webview-post', {detail: 'j1:7'}))</script>")));
  ASSERT_TRUE(WaitUntil([&] { return !FMessages.empty(); }));
  // `typeof` gives "undefined" for both the missing `chrome.webview` and the missing `qt`, hence
  // the two words joined.
  EXPECT_EQ(Evaluate(QStringLiteral("had")), QStringLiteral("\"undefinedundefined\""));
  // The hand-made event still reaches the host, which takes the JSON 7 from it but reports the
  // message as not from app files, with the data: address as its source.
  EXPECT_EQ(FMessages[0].WebMessageAsJson, QStringLiteral("7"));
  EXPECT_FALSE(FMessages[0].FromAppFiles);
  EXPECT_TRUE(FMessages[0].Source.startsWith(QStringLiteral("data:text/html,")));
}

// Checks re-entrancy: a host handler blocked in a nested event loop must still receive the next
// message.
TEST_F(WebViewTest, NextMessageArrivesWhileTheHostWaitsInsideOne) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= 2; }));
  // The host's handler of "first" runs a nested loop, as a modal dialog does, until "second"
  // has been handled.
  std::vector<QString> order;
  bool secondSeen = false, secondInsideFirst = false;
  FView->OnWebMessageReceived = [&](const TWebMessage& Message) {
    const QString text = Message.WebMessageAsString.value_or(QString());
    order.push_back(text);
    if (text == QStringLiteral("second")) secondSeen = true;
    if (text == QStringLiteral("first")) {
      // `WaitUntil` runs events, so "second" can be delivered and handled inside this call. The
      // flag is true only if it arrived before the wait gave up.
      secondInsideFirst = WaitUntil([&] { return secondSeen; });
      order.push_back(QStringLiteral("first done"));
    }
  };
  FView->ExecuteScript(
      QStringLiteral("chrome.webview.postMessage('first'); chrome.webview.postMessage('second');"));
  ASSERT_TRUE(WaitUntil([&] { return order.size() >= 3; }));
  EXPECT_TRUE(secondInsideFirst);
  // The recorded order shows "second" was handled before the handler of "first" returned, not
  // queued behind it.
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"),
                                         QStringLiteral("first done")}));
}

TEST_F(WebViewTest, DocumentScriptsRunFirstInTheirOrderOverTheMessaging) {
  // Scripts added for document creation run before the page's own script, in the order they were
  // added, and already find `chrome.webview.postMessage` defined.
  FView->AddScriptToExecuteOnDocumentCreated(
      QStringLiteral("window.added = [typeof chrome.webview.postMessage];"));
  FView->AddScriptToExecuteOnDocumentCreated(QStringLiteral("window.added.push('second');"));
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  // `Evaluate` returns the JSON of a string here, so `ParseValue` unwraps it to the array's raw
  // text.
  EXPECT_EQ(ParseValue(Evaluate(QStringLiteral("JSON.stringify(added)"))).toString(),
            QStringLiteral("[\"function\",\"second\"]"));
  // The page's own script ran after them and its messaging works as before.
  EXPECT_EQ(Evaluate(QStringLiteral("pageSawAdded")), QStringLiteral("\"object\""));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= 2; }));
  EXPECT_EQ(FMessages[0].WebMessageAsString, QStringLiteral("ping"));
}

TEST_F(WebViewTest, HostJsonArrivesAsMessageEventData) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  // The page's channel is up once its first message arrived.
  ASSERT_TRUE(WaitUntil([&] { return !FMessages.empty(); }));
  // `Document` identifies the page that sent the message; `PostWebMessageAsJson` takes it to
  // address that page.
  const QString page = FMessages[0].Document;
  ASSERT_FALSE(page.isEmpty());
  FView->PostWebMessageAsJson(QStringLiteral("{\"reply\":\"pong\",\"n\":2}"), page);
  // Text that is not JSON does not reach the page: only two of the three posts arrive, so the wait
  // is for a length of 2.
  FView->PostWebMessageAsJson(QStringLiteral("not json"), page);
  FView->PostWebMessageAsJson(QStringLiteral("\"text\""), page);
  ASSERT_TRUE(WaitUntil(
      [&] { return Evaluate(QStringLiteral("received.length")) == QStringLiteral("2"); }));
  // The page keeps the members in their order and the values with their types.
  EXPECT_EQ(ParseValue(Evaluate(QStringLiteral("JSON.stringify(received)"))).toString(),
            QStringLiteral("[{\"reply\":\"pong\",\"n\":2},\"text\"]"));

  // A removed listener hears nothing more.
  FView->ExecuteScript(
      QStringLiteral("window.second = 0; window.count = function () { second++; };"
                     "chrome.webview.addEventListener('message', count);"));
  // Both listeners hear "1": `received` grows to 3 and `second` becomes 1.
  FView->PostWebMessageAsJson(QStringLiteral("1"), page);
  ASSERT_TRUE(WaitUntil([&] { return Evaluate(QStringLiteral("second")) == QStringLiteral("1"); }));
  FView->ExecuteScript(QStringLiteral("chrome.webview.removeEventListener('message', count);"));
  // After removal, "2" still reaches the first listener (`received` reaches 4) while `second`
  // stays at 1.
  FView->PostWebMessageAsJson(QStringLiteral("2"), page);
  ASSERT_TRUE(WaitUntil(
      [&] { return Evaluate(QStringLiteral("received.length")) == QStringLiteral("4"); }));
  EXPECT_EQ(Evaluate(QStringLiteral("second")), QStringLiteral("1"));
}

// What a page posts in one go reaches the host message by message and in order, and the
// replies the host sends to them reach the page's listeners each as its own event, in order.
// Texts that look like the batch's own form, line separators and a lone surrogate included.
TEST_F(WebViewTest, ManyMessagesInOneGoKeepTheirOrderBothWays) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return !FMessages.empty(); }));
  // The new handler records each message and echoes it straight back to the sending page, so
  // replies are posted while the page may still be sending.
  FView->OnWebMessageReceived = [this](const TWebMessage& Message) {
    FMessages.push_back(Message);
    FView->PostWebMessageAsJson(Message.WebMessageAsJson, Message.Document);
  };
  // Drops the two messages from the load, so the indices below start at the batch's first post.
  FMessages.clear();
  FView->ExecuteScript(QStringLiteral(
      "window.echoed = []; chrome.webview.addEventListener('message', function (e) {"
      "  echoed.push(e.data); });"
      "chrome.webview.postMessage('s3:x');"
      "for (var i = 0; i < 40; i++) chrome.webview.postMessage({n: i});"
      "chrome.webview.postMessage(''); chrome.webview.postMessage('a\\u2028\\n:');"
      "chrome.webview.postMessage('lone \\ud800'); chrome.webview.postMessage('after');"));
  // The batch is one string, 40 objects and four more strings: 1 + 40 + 4 = 45 messages.
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() == 45; }));
  EXPECT_EQ(FMessages[0].WebMessageAsString, QStringLiteral("s3:x"));
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(FMessages[1 + i].WebMessageAsJson, QStringLiteral("{\"n\":%1}").arg(i));
  // The empty string arrives as an empty string, not as a message without string form.
  EXPECT_EQ(FMessages[41].WebMessageAsString, QString());
  EXPECT_EQ(FMessages[42].WebMessageAsString, QStringLiteral("a\u2028\n:"));
  // A lone surrogate, which a page's string may hold, keeps its place and its neighbours.
  EXPECT_EQ(FMessages[43].WebMessageAsString, QStringLiteral("lone ") + QChar(0xd800));
  EXPECT_EQ(FMessages[44].WebMessageAsString, QStringLiteral("after"));
  // Each echo must reach the page as its own event, all 45 of them, before the order is compared.
  ASSERT_TRUE(
      WaitUntil([&] { return Evaluate(QStringLiteral("echoed.length")) == QStringLiteral("45"); }));
  QString expected = QStringLiteral("[\"s3:x\"");
  for (int i = 0; i < 40; ++i) expected += QStringLiteral(",{\"n\":%1}").arg(i);
  expected += QStringLiteral(",\"\",\"a\u2028\\n:\",\"lone \\ud800\",\"after\"]");
  EXPECT_EQ(ParseValue(Evaluate(QStringLiteral("JSON.stringify(echoed)"))).toString(), expected);
}

}  // namespace

// The zoom factor reaches the page; a factor the engine does not take (too large, too small,
// negative, not a number, infinite) leaves the zoom as it was and the page working.
TEST_F(WebViewTest, ZoomFactorReachesThePageAndOddFactorsLeaveItAsItWas) {
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  // A new view starts at a zoom factor of 1.
  EXPECT_EQ(FView->ZoomFactor(), 1.0);
  FView->SetZoomFactor(1.5);
  EXPECT_EQ(FView->ZoomFactor(), 1.5);
  // The page sees the zoom as its device pixel ratio. It may apply after the setter returns, so
  // the value is polled.
  ASSERT_TRUE(WaitUntil([&] {
    return Evaluate(QStringLiteral("window.devicePixelRatio")) == QStringLiteral("1.5");
  }));
  // 5.01 and 0.2 lie just outside the limits 5 and 0.25 that the loop below shows are taken; the
  // rest are zero, negative or not finite.
  const double odd[] = {1e308,
                        5.01,
                        0.2,
                        0,
                        -1,
                        std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (const double factor : odd) {
    SCOPED_TRACE(factor);
    FView->SetZoomFactor(factor);
    // Each refused factor leaves the last accepted 1.5 in place, and a script still runs in the
    // page.
    EXPECT_EQ(FView->ZoomFactor(), 1.5);
    EXPECT_EQ(Evaluate(QStringLiteral("1 + 1")), QStringLiteral("2"));
  }
  // The engine's limits themselves are taken (through its zoom levels, so nearly exactly).
  for (const double factor : {0.25, 5.0, 1.0}) {
    FView->SetZoomFactor(factor);
    // The factor goes through the engine's zoom levels, so it is read back within a small
    // tolerance rather than exactly.
    EXPECT_NEAR(FView->ZoomFactor(), factor, 1e-9);
  }
  // Reloading after the zoom changes still loads the page and runs scripts.
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  EXPECT_EQ(Evaluate(QStringLiteral("1 + 1")), QStringLiteral("2"));
}
