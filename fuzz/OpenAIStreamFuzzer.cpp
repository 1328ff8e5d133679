// The OpenAI client's stream of server-sent events. A hostile stream, fed to the event reader
// in pieces cut anywhere, must give the events a plain reader of the whole text gives; the same
// stream as the body of an answer from a scripted server on 127.0.0.1 must end (in an error or
// an end, never a hang), and the text pieces the client hands out must put together the text
// the plain reading of its data objects gives, up to where that reading fails. Sent with an
// error status, the same bytes must fail the call with no piece handed out. The client's key
// never shows in a failure's text, whatever the service quotes back.
//
// Input: one byte that sets the size of the pieces (its low four bits) and the answer's status
// (200, or 401 with the high bit set), then the stream.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "ScriptedHttpServer.h"
#include "ai/openai/OpenAIClient.h"
#include "ai/openai/OpenAIError.h"
#include "ai/openai/SseParser.h"

using namespace Lumetra;

namespace {

// The data of every finished event of `Stream`, read as a whole.
QList<QByteArray> PlainEvents(const QByteArray& Stream) {
  QList<QByteArray> events;
  QByteArray data;
  bool hasData = false;
  qsizetype at = 0;
  while (at < Stream.size()) {
    qsizetype end = at;
    while (end < Stream.size() && Stream[end] != '\r' && Stream[end] != '\n') ++end;
    if (end == Stream.size()) break;  // a line without its end is unfinished
    const QByteArray line = Stream.mid(at, end - at);
    at = end + (Stream[end] == '\r' && end + 1 < Stream.size() && Stream[end + 1] == '\n' ? 2 : 1);
    if (line.isEmpty()) {
      if (hasData) events << data.chopped(1);
      data.clear();
      hasData = false;
    } else if (line.startsWith("data:")) {
      const QByteArray value = line.mid(line.startsWith("data: ") ? 6 : 5);
      data += value + '\n';
      hasData = true;
    } else if (line == "data") {
      data += '\n';
      hasData = true;
    }
  }
  return events;
}

// What the client's reading of `Events` hands out: the text of every data object until
// "[DONE]", and whether it fails first.
struct TPlainAnswer {
  QString Text;
  bool Fails = false;
};

TPlainAnswer PlainAnswer(const QList<QByteArray>& Events) {
  TPlainAnswer answer;
  for (const QByteArray& data : Events) {
    if (data == "[DONE]") break;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject() || document.object().contains(QLatin1String("error"))) {
      answer.Fails = true;
      break;
    }
    const QJsonArray choices = document.object().value(QLatin1String("choices")).toArray();
    if (!choices.isEmpty())
      answer.Text += choices.first()
                         .toObject()
                         .value(QLatin1String("delta"))
                         .toObject()
                         .value(QLatin1String("content"))
                         .toString();
  }
  return answer;
}

QByteArray Piece(const char* Content) {
  return QByteArrayLiteral("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"") + Content +
         "\"}}]}\n\n";
}

void WriteSeeds(const QDir& Folder) {
  const QByteArray cases[] = {
      Piece("Hel") + Piece("lo") + "data: [DONE]\n\n",
      ": keep-alive\r\n" + Piece("a\\u00e9\\n") + "event: x\r\nid: 1\r\n\r\ndata: [DONE]\r\n\r\n",
      "data: {\"choices\":[{\"delta\":{}}]}\r\rdata:{\"choices\":[]}\r\r" + Piece("x"),
      "data: {\"error\":{\"message\":\"bad key sk-fuzz\"}}\n\n",
      "{\"error\":{\"message\":\"Incorrect API key provided: sk-fuzz.\"}}",
      "data: {\"choices\":\n"
      "data: [{\"delta\":{\"content\":\"two lines\"}}]}\n\n",
      "data: not json\n\n",
      Piece("unfinished").chopped(1),
  };
  int n = 0;
  for (const QByteArray& stream : cases) {
    // Pieces of 1 to 7 bytes; every other one with an error status.
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n),
                    char(n % 7 | (n % 2 ? 0x80 : 0)) + stream);
    ++n;
  }
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 16 * 1024) return 0;
  const qsizetype pieceSize = Data[0] % 16 + 1;
  const QByteArray stream = Fuzz::Bytes(Data + 1, Size - 1);
  const QList<QByteArray> plain = PlainEvents(stream);

  Ai::OpenAI::TSseParser parser;
  QList<QByteArray> events;
  for (qsizetype at = 0; at < stream.size(); at += pieceSize)
    events += parser.Feed(stream.mid(at, pieceSize));
  Fuzz::Check(!parser.Overflowed() && events == plain,
              "the event reader and the plain reader disagree");

  const bool refused = (Data[0] & 0x80) != 0;
  static Fuzz::TScriptedHttpServer server("text/event-stream");
  server.SetBody(stream);
  server.SetStatus(refused ? 401 : 200);
  static Ai::OpenAI::TOpenAIClient client(QStringLiteral("sk-fuzz"));
  client.SetBaseUrl(QUrl(server.BaseUrl()));
  client.SetConnectionTimeout(20);
  client.SetSendTimeout(20);
  client.SetResponseTimeout(20);
  QString text;
  int ends = 0;
  bool failed = false;
  try {
    client.CreateChatStream(
        [](Ai::OpenAI::TOpenAIChatParams& Params) {
          Params.Model = QStringLiteral("fuzz-model");
          Params.Messages.push_back({QStringLiteral("user"), QStringLiteral("Hi")});
        },
        [&](const Ai::OpenAI::TOpenAIChatChunk* Piece, bool Done, bool&) {
          Fuzz::Check(ends == 0, "the client handed out something after the end");
          if (Done) {
            Fuzz::Check(Piece == nullptr, "the end carries a piece");
            ++ends;
          } else {
            text += Piece->Content;
          }
        });
  } catch (const Ai::OpenAI::TOpenAIError& Error) {
    failed = true;
    Fuzz::Check(!Error.Message().contains(QLatin1String("sk-fuzz")),
                "a failure's text shows the client's key");
  }
  if (refused) {
    Fuzz::Check(failed && text.isEmpty() && ends == 0,
                "an answer with an error status did not fail, or handed out pieces");
    return 0;
  }
  const TPlainAnswer expected = PlainAnswer(plain);
  Fuzz::Check(failed == expected.Fails && ends == (failed ? 0 : 1),
              "the client ended otherwise than the plain reading says");
  Fuzz::Check(text == expected.Text, "the client's pieces differ from the plain reading's text");
  return 0;
}
