/*
 * Builds the defaults of a chat request and writes messages, options and the whole request body as
 * JSON. DefaultOptionsParam and DefaultChatParams are made once from the two functions below, and
 * TChatRequest::Run copies them before each request. TChatParams::ToString writes the body through
 * one ordered writer, with each message and tool adding itself, and every image file is read and
 * encoded only at that moment.
 */
#include "ai/ollama/ChatTypes.h"

#include <QFileInfo>

#include "ai/ollama/Base64Utils.h"
#include "ai/ollama/OllamaError.h"

namespace Lumetra::Ai::Ollama {

namespace {

TOptionsParam MakeDefaultOptionsParam() {
  TOptionsParam options;
  options.Mirostat = 0;
  options.MirostatEta = 0.1f;
  options.MirostatTau = 5;
  options.NumCtx = 2048;
  options.RepeatLastN = 64;
  options.RepeatPenalty = 1.1f;
  options.Temperature = 0.8f;
  options.Seed = 42;
  options.TfsZ = 1;
  options.NumPredict = 128;
  options.TopK = 40;
  options.TopP = 0.9f;
  options.MinP = 0;
  return options;
}

TChatParams MakeDefaultChatParams() {
  TChatParams params;
  params.Model = QStringLiteral("gemma3");
  params.Think = false;
  // With Stream false, the answer comes unstreamed, as one whole object.
  params.Stream = false;
  params.KeepAlive = QStringLiteral("5m");
  return params;
}

}  // namespace

const TOptionsParam DefaultOptionsParam = MakeDefaultOptionsParam();
const TChatParams DefaultChatParams = MakeDefaultChatParams();

void TChatMessage::AddImage(const QString& FileName) {
  // Only the name is kept; the file's bytes are read when the message is written.
  if (!QFileInfo::exists(FileName))
    throw TOllamaError(QStringLiteral("Missing file name: %1").arg(FileName));
  Images.append(FileName);
}

void TChatMessage::ToJSON(TOrderedJsonWriter& Writer) const {
  Writer.BeginObject();
  Writer.Member(u"role", RoleToString());
  Writer.Member(u"content", Content);
  if (!ToolName.isEmpty()) Writer.Member(u"tool_name", ToolName);
  if (!Images.isEmpty()) {
    Writer.Key(u"images");
    Writer.BeginArray();
    for (const QString& fileName : Images) {
      // Checked again because the file may be gone since AddImage; the exception leaves ToJSON
      // midway, so no body text comes out.
      if (!QFileInfo::exists(fileName))
        throw TOllamaError(
            QStringLiteral("The chat message images is set but some file do not exist."));
      // Only the Base64 text goes out, with a CR LF every 76 characters; the content type is
      // dropped.
      Writer.String(FileToBase64Data(fileName).ToString());
    }
    Writer.EndArray();
  }
  Writer.EndObject();
}

QString TChatMessage::ToString() const {
  TOrderedJsonWriter writer;
  ToJSON(writer);
  return writer.Text();
}

void TOptionsParam::ToJSON(TOrderedJsonWriter& Writer) const {
  Writer.BeginObject();
  Writer.Member(u"mirostat", Mirostat);
  Writer.Member(u"mirostat_eta", MirostatEta);
  Writer.Member(u"mirostat_tau", MirostatTau);
  Writer.Member(u"num_ctx", NumCtx);
  Writer.Member(u"repeat_last_n", RepeatLastN);
  Writer.Member(u"repeat_penalty", RepeatPenalty);
  Writer.Member(u"temperature", Temperature);
  Writer.Member(u"seed", Seed);
  // The stop key appears only when there are stop sequences.
  if (!Stop.isEmpty()) {
    Writer.Key(u"stop");
    Writer.BeginArray();
    for (const QString& stop : Stop) Writer.String(stop);
    Writer.EndArray();
  }
  Writer.Member(u"tfs_z", TfsZ);
  // The context size goes out as the number of tokens to predict as well; NumPredict is kept
  // in the record only. The service has always been sent this, so it stays.
  Writer.Member(u"num_predict", NumCtx);
  Writer.Member(u"top_k", TopK);
  Writer.Member(u"top_p", TopP);
  Writer.Member(u"min_p", MinP);
  Writer.EndObject();
}

QString TChatParams::ToString() const {
  TOrderedJsonWriter writer;
  writer.BeginObject();
  writer.Member(u"model", Model);
  writer.Member(u"think", Think);
  writer.Member(u"stream", Stream);
  // An empty KeepAlive leaves the key out.
  if (!KeepAlive.isEmpty()) writer.Member(u"keep_alive", KeepAlive);
  writer.Key(u"options");
  Options.ToJSON(writer);
  writer.Key(u"messages");
  writer.BeginArray();
  for (const TChatMessage& message : Messages) message.ToJSON(writer);
  writer.EndArray();
  // The tools key is left out when no tool is offered.
  if (!Tools.empty()) {
    writer.Key(u"tools");
    writer.BeginArray();
    for (const TChatTool& tool : Tools) tool.ToJSON(writer);
    writer.EndArray();
  }
  writer.EndObject();
  return writer.Text();
}

}  // namespace Lumetra::Ai::Ollama
