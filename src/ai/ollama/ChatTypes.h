// The value types of one chat request to an Ollama service and of the chunks of its answer,
// with the request body's exact JSON form.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ai/OrderedJsonWriter.h"
#include "ai/ollama/ChatTools.h"
#include "ai/ollama/ChatUtils.h"
#include "shared/JsonValue.h"

namespace Lumetra::Ai::Ollama {

struct TChatMessage {
  TChatMessageRole Role = cmrSystem;
  QString Content;
  // Image files sent with the message, as Base64.
  QStringList Images;
  // The tool whose result a cmrTool message carries; empty when none.
  QString ToolName;

  QString RoleToString() const { return ChatMessageRoleToString(Role); }
  // Appends `FileName`; a file that does not exist raises TOllamaError "Missing file name: ..".
  void AddImage(const QString& FileName);
  void ClearImages() { Images.clear(); }
  // {"role":..,"content":..} with "tool_name" when set and "images" (the files' Base64) when
  // there are any; a missing image file raises TOllamaError, an unreadable one
  // Shared::TStreamError.
  void ToJSON(TOrderedJsonWriter& Writer) const;
  QString ToString() const;
};

// The model options; the reals are single-precision, as the service's defaults are written.
struct TOptionsParam {
  qint32 Mirostat = 0;
  float MirostatEta = 0;
  float MirostatTau = 0;
  qint32 NumCtx = 0;
  qint32 RepeatLastN = 0;
  float RepeatPenalty = 0;
  float Temperature = 0;
  qint32 Seed = 0;
  QStringList Stop;
  float TfsZ = 0;
  // Kept, never sent: the body's "num_predict" carries NumCtx.
  qint32 NumPredict = 0;
  qint32 TopK = 0;
  float TopP = 0;
  float MinP = 0;

  void ToJSON(TOrderedJsonWriter& Writer) const;
};

struct TChatParams {
  QString Model;
  bool Think = false;
  bool Stream = false;
  QString KeepAlive;
  TOptionsParam Options;
  std::vector<TChatTool> Tools;
  std::vector<TChatMessage> Messages;

  // Empties Messages only.
  void Clear() { Messages.clear(); }
  void AppendMessage(const TChatMessage& ChatMessage) { Messages.push_back(ChatMessage); }
  void SetMessages(const std::vector<TChatMessage>& ChatMessages) { Messages = ChatMessages; }
  // The request body: model, think, stream, keep_alive (when set), options, messages, tools
  // (when any), compact.
  QString ToString() const;
};

// A request starts from both: the chat's defaults, then the options' defaults.
extern const TOptionsParam DefaultOptionsParam;
// Its Options are all zero.
extern const TChatParams DefaultChatParams;

struct TResponseMessage {
  QString Role;
  QString Content;
  QString Thinking;
};

struct TResponseToolCallArgument {
  QString Name;
  QString Value;
};

struct TResponseToolCall {
  QString Name;
  std::vector<TResponseToolCallArgument> Arguments;
};

// One chunk of the answer as the caller gets it.
struct TChatResponseResult {
  QString Model;
  bool Done = false;
  QString CreatedAt;
  qint64 TotalDuration = 0;
  qint64 LoadDuration = 0;
  qint64 PromptEvalCount = 0;
  qint64 PromptEvalDuration = 0;
  qint64 EvalCount = 0;
  qint64 EvalDuration = 0;
  QString DoneReason;
  // The request was sent with "stream" true.
  bool Streamed = false;
  TResponseMessage Message;
  std::vector<TResponseToolCall> ToolCalls;
  // The parsed chunk; valid only while the callback runs.
  const Shared::TJsonValue* AsJSON = nullptr;
};

// May change any member of the request before its body is built.
using TChatParamsProc = std::function<void(TChatParams& ChatParams)>;
// Gets each chunk and the request's stop flag; setting it stops the request.
using TChatResponseProc = std::function<void(const TChatResponseResult& Result, bool& Stop)>;

}  // namespace Lumetra::Ai::Ollama
