// What a page writes to the host's end of the page messaging, through the relay (any page can
// write to the relay's events): a batch must read exactly when a plain reader reads it, into the
// same messages; what reads is written back to the same text; and the host hands on those
// messages, in order, and nothing for a batch it refuses. A handler that replies and then frees
// the host's end (the app closes) at any message of a batch ends the batch there, and nothing
// touches the freed end (the sanitizer sees to that).
//
// Input: the batch as UTF-16 (two bytes a unit, low byte first), so that lone surrogates, which a
// page's strings may hold, are fed too.
#include <QString>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/webview/WebMessageBridge.h"

using namespace Lumetra;
using Platform::TWebMessageBridge;

namespace {

// The units as they are: QString::fromStdU16String would take a leading U+FEFF or U+FFFE for a
// byte order mark.
QString Units(const std::u16string& Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), qsizetype(Text.size()));
}

// The plain reader: kind, a length without leading zeros, ":", that many units; one or more.
std::optional<std::vector<TWebMessageBridge::TPosted>> PlainRead(const std::u16string& Items) {
  std::vector<TWebMessageBridge::TPosted> posted;
  size_t at = 0;
  while (at < Items.size()) {
    const char16_t kind = Items[at++];
    if (kind != u's' && kind != u'j') return std::nullopt;
    std::string digits;
    while (at < Items.size() && Items[at] >= u'0' && Items[at] <= u'9') digits += char(Items[at++]);
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
      return std::nullopt;
    if (at >= Items.size() || Items[at++] != u':') return std::nullopt;
    const unsigned long long size = std::stoull(digits);
    if (size > Items.size() - at) return std::nullopt;
    posted.push_back({kind == u's', Units(Items.substr(at, size))});
    at += size;
  }
  if (posted.empty()) return std::nullopt;
  return posted;
}

QString Written(const std::vector<TWebMessageBridge::TPosted>& Posted) {
  QString items;
  for (const TWebMessageBridge::TPosted& message : Posted)
    items += QLatin1Char(message.IsString ? 's' : 'j') + QString::number(message.Text.size()) +
             QLatin1Char(':') + message.Text;
  return items;
}

void WriteSeeds(const QDir& Folder) {
  const char16_t* const cases[] = {
      u"s5:hello", u"j7:{\"a\":1}s0:j4:null", u"s6:j1:x\n:", u"s01:a", u"s1:aq", u"j", u"",
      u"s10:0123456789s3:\U0001F600x", u"j99999999999:a",
      // Texts that begin with what a decoder might take for a byte order mark.
      u"j2:\uFFFEx", u"\uFEFFs1:a"};
  int n = 0;
  for (const char16_t* text : cases) {
    const std::u16string units(text);
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++),
                    QByteArray(reinterpret_cast<const char*>(units.data()),
                               qsizetype(units.size() * sizeof(char16_t))));
  }
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;
  std::u16string units(Size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = char16_t(Data[2 * i] | (Data[2 * i + 1] << 8));
  const QString items = Units(units);

  const std::optional<std::vector<TWebMessageBridge::TPosted>> read =
      TWebMessageBridge::ReadPosted(items);
  const std::optional<std::vector<TWebMessageBridge::TPosted>> plain = PlainRead(units);
  Fuzz::Check(read.has_value() == plain.has_value(), "the plain reader disagrees on reading");
  if (read) {
    Fuzz::Check(read->size() == plain->size(), "the plain reader reads another number");
    for (size_t i = 0; i < read->size(); ++i)
      Fuzz::Check(
          (*read)[i].IsString == (*plain)[i].IsString && (*read)[i].Text == (*plain)[i].Text,
          "the plain reader reads another message");
    Fuzz::Check(Written(*read) == items, "the messages written back differ from the batch");
  }

  // The host's end, as the relay writes to it.
  TWebMessageBridge bridge;
  std::vector<Platform::TWebMessage> received;
  bridge.OnMessage = [&](const Platform::TWebMessage& Message) { received.push_back(Message); };
  bridge.setInbox(QStringLiteral("hdoc\nkvo-app://app/index.html\n"));
  bridge.setInbox(QStringLiteral("mdoc\nkvo-app://app/index.html\n") + items);
  Fuzz::ProcessEvents();
  Fuzz::Check(received.size() == (read ? read->size() : 0), "the host handed on another number");
  for (size_t i = 0; i < received.size(); ++i) {
    const TWebMessageBridge::TPosted& expected = (*read)[i];
    Fuzz::Check(received[i].WebMessageAsString.has_value() == expected.IsString &&
                    (expected.IsString ? *received[i].WebMessageAsString
                                       : received[i].WebMessageAsJson) == expected.Text,
                "the host handed on another message");
  }

  // The app closes at one of the batch's messages, after answering it.
  if (!read) return 0;
  const size_t closingAt = size_t(units.front()) % read->size();
  auto* closing = new TWebMessageBridge;
  size_t handed = 0;
  closing->OnMessage = [&](const Platform::TWebMessage& Message) {
    if (handed++ != closingAt) return;
    closing->Post(QStringLiteral("1"), Message.Document);
    delete closing;
  };
  closing->setInbox(QStringLiteral("hdoc\nkvo-app://app/index.html\n"));
  closing->setInbox(QStringLiteral("mdoc\nkvo-app://app/index.html\n") + items);
  Fuzz::ProcessEvents();
  Fuzz::Check(handed == closingAt + 1, "messages were handed on after the host's end was freed");
  return 0;
}
