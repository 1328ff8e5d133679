// The text forms of the chat message roles.
#pragma once

#include <QString>

namespace Lumetra::Ai::Ollama {

enum TChatMessageRole { cmrSystem, cmrUser, cmrAssistant, cmrTool };

// "system", "user", "assistant" or "tool"; a value outside these raises TOllamaError
// "Unknow chat message role".
QString ChatMessageRoleToString(TChatMessageRole Role);
// The role whose text is exactly `Text` (case counts); any other text raises TOllamaError
// "Unknow chat message role: <Text>".
TChatMessageRole StringToChatMessageRole(const QString& Text);

}  // namespace Lumetra::Ai::Ollama
