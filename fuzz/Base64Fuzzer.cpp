// Base64 decoding of the bridge (base64.decodeToFile): hostile contents, sent as a page sends
// them, must be written to the file exactly when a plain decoder (RFC 4648, "=" padding to
// whole groups of four, CR and LF skipped anywhere) reads them, with the same bytes; contents
// it refuses fail the call with a reply and leave no file.
//
// Input: the contents text (UTF-8).
#include <QRegularExpression>

#include "BridgeFuzzBench.h"
#include "shared/StrUtils.h"

using namespace Lumetra;

namespace {

// The plain decoder.
std::optional<QByteArray> PlainDecode(const QString& Text) {
  static const QByteArray alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  QByteArray symbols;
  for (const QChar c : Text) {
    if (c == u'\r' || c == u'\n') continue;
    if (c.unicode() > 0x7f) return std::nullopt;
    symbols += char(c.unicode());
  }
  if (symbols.size() % 4 != 0) return std::nullopt;
  QByteArray bytes;
  for (qsizetype group = 0; group < symbols.size(); group += 4) {
    const bool last = group + 4 == symbols.size();
    quint32 bits = 0;
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = symbols[group + i];
      if (c == '=') {
        // Padding: only the last one or two places of the last group.
        if (!last || i < 2) return std::nullopt;
        ++padding;
        bits <<= 6;
        continue;
      }
      if (padding > 0) return std::nullopt;
      const qsizetype value = alphabet.indexOf(c);
      if (value < 0) return std::nullopt;
      bits = (bits << 6) | quint32(value);
    }
    bytes += char(bits >> 16);
    if (padding < 2) bytes += char((bits >> 8) & 0xff);
    if (padding < 1) bytes += char(bits & 0xff);
  }
  return bytes;
}

void WriteSeeds(const QDir& Folder) {
  const char* const cases[] = {"",     "aGVsbG8=", "aGVsbA==", "aGVs\r\nbG8=", "AA==\n",   "////",
                               "+/+/", "QQ==QQ==", "aGVsbG8",  "a===",         "=\n=\r==", "QR=="};
  int n = 0;
  for (const char* text : cases) Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++), text);
  Fuzz::WriteSeed(Folder, QStringLiteral("lines"),
                  QByteArray(300, '\x7f').toBase64().insert(76, "\r\n").insert(154, "\n"));
}

}  // namespace

LUMETRA_FUZZ_WIDGET_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;
  const QString contents = QString::fromUtf8(Fuzz::Bytes(Data, Size));
  const QString request =
      QStringLiteral(R"({"id": 90001, "uuid": "b64", "data": {"filePath": "out/file.bin", )"
                     R"("contents": %1}})")
          .arg(Shared::TStrUtils::StringToJsonString(contents));
  static Fuzz::TBridgeFuzzBench bench;
  const Fuzz::TBridgeFuzzBench::TOutcome outcome =
      bench.Dispatch(Fuzz::TBridgeFuzzBench::TMode::Runtime, request);
  Fuzz::Check(outcome.Request && outcome.Replies.size() == 1, "the call got no reply");
  const std::optional<Shared::TJsonValue> reply = Shared::TJsonValue::Parse(outcome.Replies[0]);
  const bool succeeded = reply->Member(u"success")->BooleanValue();

  const std::optional<QByteArray> expected = PlainDecode(contents);
  QFile file(outcome.Folder + QStringLiteral("/out/file.bin"));
  if (!expected) {
    Fuzz::Check(!succeeded, "contents the plain decoder refuses were written");
    Fuzz::Check(!file.exists(), "refused contents left a file");
    return 0;
  }
  Fuzz::Check(succeeded, "contents the plain decoder reads were refused");
  Fuzz::Check(file.open(QIODevice::ReadOnly) && file.readAll() == *expected,
              "the file's bytes differ from the plain decoder's");
  return 0;
}
