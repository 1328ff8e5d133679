// A request to the chat endpoint of an Ollama service: the body built from TChatParams, every
// chunk of the answer parsed into a TChatResponseResult and handed to the caller.
#pragma once

#include "ai/StreamAnswerLimit.h"
#include "ai/ollama/ChatTypes.h"
#include "ai/ollama/OllamaRequest.h"

namespace Lumetra::Ai::Ollama {

class TChatRequest : public TOllamaRequest {
 public:
  using TOllamaRequest::TOllamaRequest;

  // One chat request, from the defaults of DefaultChatParams and DefaultOptionsParam, changed
  // by `ChatParamsProc`, sent to ApiUrl followed directly by "chat" (no slash is added). A
  // streamed answer reaches `ChatPartialResponseProc` once per chunk with the chunk's own text,
  // and once more with the final chunk carrying the whole text and the statistics. Returns
  // when the answer has ended, failed (an exception) or been stopped. An answer that ends
  // without its final chunk (the connection closed early) is an error: "The service ended its
  // answer before it was complete." goes to `ResponseErrorProc`, or is raised without one.
  // The final chunk ends the transfer: whatever the service sends after it is not read, so the
  // final answer reaches the callback once. A line longer than TStreamLineLimit::MaxBytes
  // (whole or still arriving) raises TStreamLineLimit::FailureText() and ends the transfer;
  // an answer whose text passes TStreamAnswerLimit::MaxCharacters reaches the callback up to
  // the bound (the piece that passes it cut), then raises TStreamAnswerLimit::FailureText()
  // and ends the transfer. After a stop (Stop, or a callback's stop flag) no further chunk is
  // handed out, also of those already received.
  // Each callback may be empty; they are held until the next Run.
  void Run(const TChatParamsProc& ChatParamsProc, const TChatResponseProc& ChatPartialResponseProc,
           const TResponseErrorProc& ResponseErrorProc);

  bool Streamed() const { return FStreamed; }

 private:
  // A copy of the first declared tool named exactly `Name`; one with an empty Name when none.
  TChatTool FindChatTool(const QString& Name) const;
  // Handles every complete line (one chunk each) of the received data, in order.
  void ReceiveChatData(bool BodyEnded, bool& Abort);
  // Handles one chunk; false when the chunk is the service's error, which ends the answer.
  bool HandleChunk(const Shared::TJsonValue& Chunk);

  TChatParams FChatParams;
  TChatResponseProc FChatResponseProc;
  // The final chunk (done) of the current answer has come.
  bool FDoneReceived = false;
  // The text of the current answer handed out so far, against its bound.
  TStreamAnswerLimit FAnswerLimit;
};

}  // namespace Lumetra::Ai::Ollama
