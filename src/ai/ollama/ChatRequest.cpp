#include "ai/ollama/ChatRequest.h"

#include "ai/StreamAnswerLimit.h"
#include "ai/StreamLineLimit.h"
#include "ai/ollama/OllamaError.h"

namespace Lumetra::Ai::Ollama {

namespace {

using Shared::TJsonValue;

// The value at the dotted `Path` ("message.role") below `Value`; none when a step is missing.
const TJsonValue* Find(const TJsonValue& Value, QStringView Path) {
  const TJsonValue* current = &Value;
  for (const QStringView step : Path.split(u'.')) {
    current = current->Member(step);
    if (!current) return nullptr;
  }
  return current;
}

[[noreturn]] void RaiseNotFound(QStringView Path) {
  throw TOllamaError(QStringLiteral("Value '%1' not found").arg(Path));
}

QString RequiredString(const TJsonValue& Value, QStringView Path) {
  const TJsonValue* found = Find(Value, Path);
  if (!found || !found->IsString()) RaiseNotFound(Path);
  return found->Text();
}

bool RequiredBoolean(const TJsonValue& Value, QStringView Path) {
  const TJsonValue* found = Find(Value, Path);
  if (!found || !found->IsBoolean()) RaiseNotFound(Path);
  return found->BooleanValue();
}

// The statistics the service leaves out when they are zero read as 0.
qint64 Statistic(const TJsonValue& Value, QStringView Path) {
  const TJsonValue* found = Find(Value, Path);
  return found && found->IsNumber() ? found->Text().toLongLong() : 0;
}

QString OptionalString(const TJsonValue& Value, QStringView Path) {
  const TJsonValue* found = Find(Value, Path);
  return found && found->IsString() ? found->Text() : QString();
}

}  // namespace

void TChatRequest::Run(const TChatParamsProc& ChatParamsProc,
                       const TChatResponseProc& ChatPartialResponseProc,
                       const TResponseErrorProc& ResponseErrorProc) {
  RefuseWhileRunning();
  FChatParams = DefaultChatParams;
  FChatParams.Options = DefaultOptionsParam;
  if (ChatParamsProc) ChatParamsProc(FChatParams);
  FResponseErrorProc = ResponseErrorProc;
  FChatResponseProc = ChatPartialResponseProc;
  const QByteArray body = FChatParams.ToString().toUtf8();
  FDoneReceived = false;
  FAnswerLimit = {};
  const bool answered =
      ExecuteRequest(ApiUrl() + QStringLiteral("chat"), body,
                     [this](bool BodyEnded, bool& Abort) { ReceiveChatData(BodyEnded, Abort); });
  // A success status with an answer cut short (no final chunk) is no success.
  if (answered && !FDoneReceived)
    ReportError(QStringLiteral("The service ended its answer before it was complete."));
}

TChatTool TChatRequest::FindChatTool(const QString& Name) const {
  for (const TChatTool& tool : FChatParams.Tools)
    if (tool.Name == Name) return tool;
  return {};
}

void TChatRequest::ReceiveChatData(bool BodyEnded, bool& Abort) {
  Abort = Stopped();
  // The service writes one JSON object per line; a read may end anywhere in a line or hold
  // several lines, and the last line of a whole (unstreamed) answer may lack its line end.
  // `from` is where the lines not handled yet begin; what lies before it goes once they are.
  qsizetype from = 0;
  while (!Abort) {
    // The final chunk makes the answer whole: whatever follows it is dropped unread, and the
    // transfer ends. A stop (a callback's, or one asked for by an event handled meanwhile)
    // ends it too: no further chunk is handed out, however many have come.
    if (FDoneReceived || Stopped()) {
      if (FDoneReceived) from = FPartialResponse.size();
      Abort = true;
      break;
    }
    const qsizetype end = FPartialResponse.indexOf('\n', from);
    const qsizetype next = end < 0 ? FPartialResponse.size() : end + 1;
    const qsizetype length = (end < 0 ? FPartialResponse.size() : end) - from;
    // A line, whole or still arriving, past the bound ends the request.
    if (TStreamLineLimit::Exceeded(length)) throw TOllamaError(TStreamLineLimit::FailureText());
    if (end < 0 && !BodyEnded) break;
    const QByteArray line = FPartialResponse.mid(from, length);
    if (!line.trimmed().isEmpty()) {
      const std::optional<TJsonValue> chunk = TJsonValue::Parse(QString::fromUtf8(line));
      if (!chunk)
        throw TOllamaError(QStringLiteral("The service sent an answer that is not JSON: %1")
                               .arg(QString::fromUtf8(line.left(200))));
      if (!HandleChunk(*chunk)) {
        // The service's error stays as the whole remaining answer, which reports it.
        FPartialResponse = line;
        Abort = true;
        return;
      }
    }
    from = next;
    if (end < 0) break;
  }
  FPartialResponse.remove(0, from);
}

bool TChatRequest::HandleChunk(const TJsonValue& Chunk) {
  // An error inside a successful answer is the service's own text, not a chunk.
  if (const TJsonValue* error = Chunk.Member(u"error"); error && error->IsString()) return false;
  TChatResponseResult result;
  result.AsJSON = &Chunk;
  result.Streamed = FStreamed;
  result.Done = RequiredBoolean(Chunk, u"done");
  result.Model = RequiredString(Chunk, u"model");
  result.Message.Role = RequiredString(Chunk, u"message.role");
  result.Message.Content = RequiredString(Chunk, u"message.content");
  result.CreatedAt = RequiredString(Chunk, u"created_at");
  result.Message.Thinking = OptionalString(Chunk, u"message.thinking");
  if (const TJsonValue* calls = Find(Chunk, u"message.tool_calls"); calls && calls->IsArray()) {
    for (const TJsonValue& call : calls->Elements()) {
      const TChatTool tool = FindChatTool(RequiredString(call, u"function.name"));
      if (tool.Name.isEmpty()) continue;
      TResponseToolCall toolCall;
      toolCall.Name = tool.Name;
      const TJsonValue* arguments = Find(call, u"function.arguments");
      for (const TChatToolParameter& parameter : tool.Parameters) {
        for (const TChatToolParameterProperty& property : parameter.Properties) {
          const TJsonValue* argument = arguments ? arguments->Member(property.Name) : nullptr;
          toolCall.Arguments.push_back(
              {property.Name, argument ? argument->ScalarText().value_or(QString()) : QString()});
        }
      }
      result.ToolCalls.push_back(std::move(toolCall));
    }
  }
  // An answer past its bound: the piece that passes it is handed out cut, and the request
  // fails (unless it was stopped meanwhile); no final chunk follows.
  const bool cut = FAnswerLimit.Take(result.Message.Content);
  FCompleteResponse += result.Message.Content;
  if (result.Done && !cut) FDoneReceived = true;
  if (FChatResponseProc && FStreamed && !result.Done &&
      !(cut && result.Message.Content.isEmpty())) {
    FChatResponseProc(result, StoppedFlag());
  } else if (FChatResponseProc && result.Done && !cut) {
    result.Message.Content = FCompleteResponse;
    result.TotalDuration = Statistic(Chunk, u"total_duration");
    result.LoadDuration = Statistic(Chunk, u"load_duration");
    result.EvalCount = Statistic(Chunk, u"eval_count");
    result.EvalDuration = Statistic(Chunk, u"eval_duration");
    result.DoneReason = OptionalString(Chunk, u"done_reason");
    result.PromptEvalCount = Statistic(Chunk, u"prompt_eval_count");
    result.PromptEvalDuration = Statistic(Chunk, u"prompt_eval_duration");
    FChatResponseProc(result, StoppedFlag());
  }
  if (cut && !Stopped()) throw TOllamaError(TStreamAnswerLimit::FailureText());
  return true;
}

}  // namespace Lumetra::Ai::Ollama
