#include "browser/bridge/functions/Base64Functions.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/files/AtomicFile.h"

namespace Lumetra::Browser {

namespace {

// The bytes of standard Base64 text (RFC 4648: "+" and "/", padded with "=" to a multiple of
// four characters). Line breaks (CR and LF) anywhere are skipped, as MIME text wraps its lines;
// anything else outside the alphabet, and missing or misplaced padding, gives none.
std::optional<QByteArray> DecodeBase64(const QString& Text) {
  QByteArray encoded;
  encoded.reserve(Text.size());
  for (const QChar character : Text) {
    if (character == u'\r' || character == u'\n') continue;
    if (character.unicode() > 0x7f) return std::nullopt;
    encoded += static_cast<char>(character.unicode());
  }
  // The decoder itself takes missing padding for the end of the text.
  if (encoded.size() % 4 != 0) return std::nullopt;
  QByteArray::FromBase64Result result =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return std::move(result.decoded);
}

}  // namespace

TBridgeAnswer TBase64Functions::DecodeToFile(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  const QString path = Call.ResolvePath(filePath);
  // A folder that cannot be made shows as the write's failure below.
  QDir().mkpath(QFileInfo(path).path());

  QString contents;
  try {
    contents = Call.Text(u"contents");
  } catch (const TBridgeMemberError& Error) {
    return Call.Fail(QString::fromUtf8(Error.what()));
  }
  const std::optional<QByteArray> bytes = DecodeBase64(contents);
  if (!bytes) return Call.Fail(QStringLiteral("The contents are not valid Base64."));

  QString error;
  if (!Platform::WriteFileAtomically(path, *bytes, error))
    return Call.Fail(QStringLiteral("Cannot write the file \"%1\": %2").arg(path, error));
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace Lumetra::Browser
