// What the scheme handler serves a worker: fetch() in front of the worker's script, on its first
// line, leaving its strict mode and its byte order mark as they were. (The engine tests of the
// browser form run it: tests/browser/AppFetchTest.cpp.)
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>

#include "platform/webview/FetchShim.h"

using namespace Lumetra::Platform;

namespace {

// WithFetchShim puts the shim on the script's first line, after any byte order mark. When the
// script starts in strict mode it also writes a strict directive in front of the shim, so the
// script stays strict.
TEST(FetchShimTest, AWorkersScriptKeepsItsLinesItsStrictModeAndItsByteOrderMark) {
  struct TCase {
    const char* Name;
    QByteArray Script;
    bool Strict;
  };
  const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
  // Strict is true only when a 'use strict' directive opens the directive prologue. A string
  // literal used in an expression, an escaped spelling, a directive after a statement, or an
  // unterminated string does not count.
  const TCase cases[] = {
      {"plain", "postMessage(1);\nvar x;", false},
      {"strict", "'use strict';\npostMessage(1);", true},
      {"double quotes, no semicolon", "\"use strict\"\npostMessage(1);", true},
      {"after comments", "/* licence\n text */\n// a line\n  'use strict';\nx();", true},
      {"second directive", "'use asm'; \"use strict\";\nx();", true},
      {"with a byte order mark", bom + "'use strict';\nx();", true},
      {"a string that is no directive", "'use strict'.length;\nx();", false},
      {"a string on its own that says otherwise", "'use loose';\nx();", false},
      {"strict after a statement", "x(); 'use strict';", false},
      {"an escaped spelling", "'use\\x20strict';\nx();", false},
      {"unterminated", "'use strict", false},
      {"empty", "", false},
  };
  const QByteArray shim = FetchShimScript().toUtf8();
  // The shim must be a single line, so the served script keeps the line numbers of the original.
  ASSERT_FALSE(shim.contains('\n'));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray served = WithFetchShim(c.Script);
    const bool marked = c.Script.startsWith(bom);
    const QByteArray body = marked ? c.Script.mid(bom.size()) : c.Script;
    // For "'use strict';\nx();" with a byte order mark, the expected output is the mark, then "use
    // strict" in double quotes with a semicolon, then the shim, a space, and the untouched script
    // body.
    const QByteArray expected = (marked ? bom : QByteArray()) +
                                (c.Strict ? QByteArray("\"use strict\";") : QByteArray()) + shim +
                                ' ' + body;
    EXPECT_EQ(served, expected);
    // Nothing is inserted that adds a line.
    EXPECT_EQ(served.count('\n'), c.Script.count('\n'));
  }
}

// None of these header sets counts as a worker script request. That includes a header spelled like
// the mark, in either case, with a value of "1" or empty.
TEST(FetchShimTest, OnlyTheInterceptorsMarkMakesAWorkerScriptRequest) {
  EXPECT_FALSE(IsWorkerScriptRequest({}));
  EXPECT_FALSE(IsWorkerScriptRequest({{"X-Kvo-Worker-Script", "1"}}));
  EXPECT_FALSE(IsWorkerScriptRequest({{"x-kvo-worker-script", ""}}));
}

}  // namespace
