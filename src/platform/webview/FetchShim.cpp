/*
 * Supplies the fetch() replacement script and the plumbing that gets it into both documents and
 * dedicated workers of the app scheme. For documents, InstallFetchShim registers the script as a
 * profile-wide document script. For workers, the request interceptor calls
 * MarkWorkerScriptRequest, which stamps worker-script requests with a header whose value is a
 * random per-process mark. The scheme handler then calls IsWorkerScriptRequest on the job's
 * headers and, on a match, serves WithFetchShim of the content. The script itself bails out in any
 * global whose origin is not the app scheme, so running it in every frame is harmless elsewhere.
 */
#include "platform/webview/FetchShim.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>

#include "platform/webview/DocumentScript.h"

namespace Lumetra::Platform {

namespace {

// Joined into one line by FetchShimScript(): block comments only, every statement ended by
// its semicolon.
const char ShimSource[] = R"JS(
(function () {
  "use strict";
  var scope = self;
  /* Once in each global: each module of a module worker comes with this script in front. */
  var marker = Symbol.for("kvo-app.fetch");
  if (scope[marker] || typeof scope.fetch !== "function") return;
  if (typeof XMLHttpRequest !== "function" || String(scope.origin).indexOf("kvo-app://") !== 0)
    return;
  Object.defineProperty(scope, marker, {value: true});
  var engineFetch = scope.fetch;
  var EngineRequest = scope.Request;
  var EngineResponse = scope.Response;
  var EngineHeaders = scope.Headers;
  var EngineXMLHttpRequest = scope.XMLHttpRequest;
  var cloneResponse = EngineResponse.prototype.clone;
  var nullBodyStatuses = [101, 103, 204, 205, 304];
  var filePrefix = "file:///";

  function baseAddress() {
    return typeof document !== "undefined" && document.baseURI ? document.baseURI
                                                               : scope.location.href;
  }
  /* The address `input` names, resolved as fetch() resolves it; null when it names none. */
  function addressOf(input) {
    try {
      return new URL(input instanceof EngineRequest ? input.url : String(input), baseAddress());
    } catch (e) {
      return null;
    }
  }
  function isAppScheme(address) {
    return address !== null && (address.protocol === "kvo-app:" || address.protocol === "file:");
  }
  function withoutFragment(address) {
    var hash = address.indexOf("#");
    return hash < 0 ? address : address.slice(0, hash);
  }
  /* The address the engine is sent to for `address`: file addresses are the scheme's. */
  function servedAddress(address) {
    address = withoutFragment(address);
    return address.indexOf(filePrefix) === 0 ? "kvo-app://app/" + address.slice(filePrefix.length)
                                             : address;
  }
  function networkError() {
    return new TypeError("Failed to fetch");
  }
  function abortError(signal) {
    return signal.reason !== undefined ? signal.reason
                                       : new DOMException("The user aborted a request.",
                                                          "AbortError");
  }
  function headersOf(text) {
    var headers = new EngineHeaders();
    text.split("\r\n").forEach(function (line) {
      var colon = line.indexOf(":");
      if (colon <= 0) return;
      try {
        headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
      } catch (e) {
      }
    });
    return headers;
  }
  /* A response as fetch() gives it: of its final address, of the type "basic". */
  function finished(response, address, redirected) {
    Object.defineProperties(response, {
      url: {value: address, configurable: true},
      redirected: {value: redirected, configurable: true},
      type: {value: "basic", configurable: true},
      clone: {
        value: function clone() {
          var copy = finished(cloneResponse.call(this), address, redirected);
          fromAppScheme.add(copy);
          return copy;
        },
        configurable: true,
        writable: true
      }
    });
    return response;
  }
  function fetchThroughXhr(request) {
    return new Promise(function (resolve, reject) {
      var signal = request.signal;
      var xhr = new EngineXMLHttpRequest();
      var settled = false;
      function settle(how, value) {
        if (settled) return;
        settled = true;
        signal.removeEventListener("abort", aborted);
        how(value);
      }
      function aborted() {
        xhr.abort();
        settle(reject, abortError(signal));
      }
      if (signal.aborted) {
        reject(abortError(signal));
        return;
      }
      signal.addEventListener("abort", aborted);
      var hasBody = request.method !== "GET" && request.method !== "HEAD";
      (hasBody ? request.arrayBuffer() : Promise.resolve(null)).then(function (body) {
        if (settled) return;
        xhr.open(request.method, request.url, true);
        xhr.responseType = "arraybuffer";
        request.headers.forEach(function (value, name) {
          try {
            xhr.setRequestHeader(name, value);
          } catch (e) {
          }
        });
        xhr.onload = function () {
          if (xhr.status === 0) {
            settle(reject, networkError());
            return;
          }
          var address = withoutFragment(xhr.responseURL || servedAddress(request.url));
          var redirected = address !== servedAddress(request.url);
          if (redirected && request.redirect === "error") {
            settle(reject, networkError());
            return;
          }
          var noBody = request.method === "HEAD" || nullBodyStatuses.indexOf(xhr.status) >= 0;
          var response;
          try {
            response = new EngineResponse(noBody ? null : xhr.response, {
              status: xhr.status,
              statusText: xhr.statusText,
              headers: headersOf(xhr.getAllResponseHeaders())
            });
          } catch (e) {
            settle(reject, networkError());
            return;
          }
          fromAppScheme.add(response);
          settle(resolve, finished(response, address, redirected));
        };
        xhr.onerror = xhr.ontimeout = function () {
          settle(reject, networkError());
        };
        xhr.send(body);
      }, function (error) {
        settle(reject, error);
      });
    });
  }
  /* The app scheme names a charset with every type, and the engine's WebAssembly streaming
     refuses "application/wasm" with any parameter: a module the app's files answered is
     handed over under its bare type. */
  var fromAppScheme = new WeakSet();
  function bareWasm(source) {
    return Promise.resolve(source).then(function (response) {
      if (!fromAppScheme.has(response) || response.bodyUsed) return response;
      var type = response.headers.get("Content-Type") || "";
      if (type.split(";")[0].trim().toLowerCase() !== "application/wasm") return response;
      var headers = new EngineHeaders(response.headers);
      headers.set("Content-Type", "application/wasm");
      return new EngineResponse(response.body, {
        status: response.status,
        statusText: response.statusText,
        headers: headers
      });
    });
  }
  ["compileStreaming", "instantiateStreaming"].forEach(function (name) {
    if (typeof WebAssembly === "undefined" || typeof WebAssembly[name] !== "function") return;
    var engineStreaming = WebAssembly[name];
    var streaming = {
      [name]: function (source) {
        var rest = Array.prototype.slice.call(arguments, 1);
        return bareWasm(source).then(function (response) {
          return engineStreaming.apply(WebAssembly, [response].concat(rest));
        });
      }
    }[name];
    Object.defineProperty(WebAssembly, name,
                          {value: streaming, writable: true, enumerable: true, configurable: true});
  });
  var fetch = function fetch(input) {
    var init = arguments[1];
    if (!isAppScheme(addressOf(input))) return engineFetch.apply(scope, arguments);
    var request;
    try {
      request = new EngineRequest(input, init);
    } catch (e) {
      return Promise.reject(e);
    }
    return fetchThroughXhr(request);
  };
  Object.defineProperty(scope, "fetch",
                        {value: fetch, writable: true, enumerable: true, configurable: true});
})();
)JS";

// The mark's header and its value, which only this process knows.
const QByteArray WorkerMarkHeader = QByteArrayLiteral("X-Kvo-Worker-Script");
// Generated on first use from 16 bytes of the system generator, hex-encoded to 32 characters. It
// is kept for the life of the process, so the value that MarkWorkerScriptRequest writes is the
// same one that IsWorkerScriptRequest compares against.
const QByteArray& WorkerMark() {
  static const QByteArray mark = [] {
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toHex();
  }();
  return mark;
}

// Skips blanks and comments from `At`; with `SameLine`, stops at a line end.
qsizetype SkipBlanks(const QByteArray& Script, qsizetype At, bool SameLine) {
  const qsizetype size = Script.size();
  while (At < size) {
    const char c = Script.at(At);
    if (c == ' ' || c == '\t' || (!SameLine && (c == '\n' || c == '\r'))) {
      ++At;
    } else if (Script.mid(At, 2) == "//") {
      const qsizetype end = Script.indexOf('\n', At);
      if (SameLine || end < 0) return end < 0 ? size : end;
      At = end + 1;
    } else if (Script.mid(At, 2) == "/*") {
      const qsizetype end = Script.indexOf("*/", At + 2);
      if (end < 0) return size;
      At = end + 2;
    } else {
      break;
    }
  }
  return At;
}

// Whether the directive prologue of `Script` (its leading string statements) holds
// "use strict".
bool StartsStrict(const QByteArray& Script) {
  // Walks the leading string statements one at a time and gives false at the first token that is
  // not a quote.
  const qsizetype size = Script.size();
  qsizetype at = 0;
  for (;;) {
    at = SkipBlanks(Script, at, false);
    if (at >= size || (Script.at(at) != '"' && Script.at(at) != '\'')) return false;
    const char quote = Script.at(at);
    const qsizetype start = ++at;
    // A backslash steps over the character after it. A newline before the closing quote ends the
    // scan, and the check below then reports that no directive was found.
    while (at < size && Script.at(at) != quote && Script.at(at) != '\n')
      at += Script.at(at) == '\\' ? 2 : 1;
    if (at >= size || Script.at(at) != quote) return false;
    // The text is kept as written, escapes undecoded, so only the literal words `use strict`
    // between quotes match.
    const QByteArray text = Script.mid(start, at - start);
    // A directive is a statement of its own: a string followed by more of an expression
    // (`"use strict".length`) is not one.
    at = SkipBlanks(Script, at + 1, true);
    // The script's end counts as a semicolon, so a script that is only `"use strict"` is strict.
    const char next = at < size ? Script.at(at) : ';';
    // Only `;`, a line end or `}` may follow a directive. A `}` never starts another string, so
    // the next pass returns false there.
    if (next != ';' && next != '\n' && next != '\r' && next != '}') return false;
    if (text == "use strict") return true;
    // In `'a'; "use strict"; x`, the first pass reads `a` and steps over its `;`, and the second
    // pass finds the directive. After a line end, `at` stays put and the next SkipBlanks call
    // crosses it.
    if (next == ';') ++at;
  }
}

}  // namespace

// The source is trimmed line by line, blank lines are dropped and the rest is joined with spaces,
// once per process. Joined this way, a `//` comment would swallow everything after it, and a
// statement without its semicolon could merge with the next line.
QString FetchShimScript() {
  static const QString script = [] {
    QStringList lines;
    for (const QString& line : QString::fromLatin1(ShimSource).split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines.join(QLatin1Char(' '));
  }();
  return script;
}

void InstallFetchShim(QWebEngineProfile& Profile) {
  // Sub-frames get the script too, so frames of the app scheme inside a page also receive fetch();
  // the script's origin test leaves all other frames alone.
  Profile.scripts()->insert(DocumentScript(QStringLiteral("kvo-app.fetch"), FetchShimScript(),
                                           QWebEngineScript::MainWorld, true));
}

// Requests of any other resource type pass through unmarked.
void MarkWorkerScriptRequest(QWebEngineUrlRequestInfo& Info) {
  // A module worker's imports are fetched as its scripts too.
  if (Info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWorker)
    Info.setHttpHeader(WorkerMarkHeader, WorkerMark());
}

// Header names are compared without regard to case. The first key that matches decides, and its
// value must equal the mark exactly. An empty map, or one without the header, gives false.
bool IsWorkerScriptRequest(const QMap<QByteArray, QByteArray>& RequestHeaders) {
  for (auto it = RequestHeaders.begin(); it != RequestHeaders.end(); ++it)
    if (it.key().compare(WorkerMarkHeader, Qt::CaseInsensitive) == 0)
      return it.value() == WorkerMark();
  return false;
}

// The three bytes are the UTF-8 byte order mark. The shim is placed after it, so the engine still
// finds the mark at the very start of the script.
QByteArray WithFetchShim(const QByteArray& Script) {
  static const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
  const bool marked = Script.startsWith(ByteOrderMark);
  const QByteArray body = marked ? Script.mid(ByteOrderMark.size()) : Script;
  QByteArray shimmed = marked ? ByteOrderMark : QByteArray();
  // Putting the shim in front ends the body's directive prologue, so a strict body gets its own
  // `"use strict";` ahead of the shim. For example, `"use strict";\nf()` becomes `"use strict";` +
  // shim + ` "use strict";\nf()`, which also makes the shim itself strict.
  if (StartsStrict(body)) shimmed += "\"use strict\";";
  // Only a space separates the shim from the body, so every line of the body keeps its number. The
  // shim ends with `})();`, so a body that starts with `(` is not read as a call on it.
  return shimmed + FetchShimScript().toUtf8() + ' ' + body;
}

}  // namespace Lumetra::Platform
