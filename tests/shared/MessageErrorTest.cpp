// The errors that carry a sentence for the user: the text as given, and the same text in UTF-8
// as the standard exception's what(), which logs and console tools print.
#include <gtest/gtest.h>

#include <QString>

#include "shared/ExeIconError.h"
#include "shared/MessageError.h"
#include "shared/StreamError.h"
#include "shared/StylesUtils.h"
#include "shared/UserFolderError.h"

using namespace Lumetra::Shared;

namespace {

const QString Text = QStringLiteral("Cannot read \"Gr\u00fc\u00dfe \u20ac.kvo\": \u65e5\u672c");

template <class TError>
void ExpectTheText(const TError& Error) {
  const TMessageError& base = Error;
  EXPECT_EQ(base.Message(), Text);
  EXPECT_EQ(QByteArray(Error.what()), Text.toUtf8());
}

}  // namespace

TEST(MessageError, EveryKindKeepsItsTextAndGivesItInUtf8) {
  ExpectTheText(TMessageError(Text));
  ExpectTheText(TUserFolderError(Text));
  ExpectTheText(TExeIconError(Text));
  ExpectTheText(TStylesUtilsError(Text));
  const TStreamError stream(Text, QStringLiteral("/x/y.kvo"));
  ExpectTheText(stream);
  EXPECT_EQ(stream.FileName(), QStringLiteral("/x/y.kvo"));
  // Each stays a standard runtime error for the handlers that catch those.
  try {
    throw TUserFolderError(Text);
  } catch (const std::runtime_error& Error) {
    EXPECT_EQ(QByteArray(Error.what()), Text.toUtf8());
  }
}
