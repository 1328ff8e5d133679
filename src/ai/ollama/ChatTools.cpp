/*
 * Writes a tool as one element of a chat body's "tools" array through an ordered writer, so keys
 * keep the order in which they are written. The arguments of all parameter groups merge into one
 * "properties" object, each typed "string", and a second pass over the same groups lists the
 * required names.
 */
#include "ai/ollama/ChatTools.h"

namespace Lumetra::Ai::Ollama {

void TChatTool::ToJSON(TOrderedJsonWriter& Writer) const {
  Writer.BeginObject();
  Writer.Member(u"type", "function");
  Writer.Key(u"function");
  Writer.BeginObject();
  Writer.Member(u"name", Name);
  Writer.Member(u"description", Description);
  Writer.Key(u"parameters");
  Writer.BeginObject();
  Writer.Member(u"type", "object");
  Writer.Key(u"properties");
  Writer.BeginObject();
  for (const TChatToolParameter& parameter : Parameters) {
    for (const TChatToolParameterProperty& property : parameter.Properties) {
      Writer.Key(property.Name);
      Writer.BeginObject();
      Writer.Member(u"type", "string");
      Writer.Member(u"description", property.Description);
      // The enum key is left out when the argument takes free text.
      if (!property.Enum.isEmpty()) {
        Writer.Key(u"enum");
        Writer.BeginArray();
        for (const QString& value : property.Enum) Writer.String(value);
        Writer.EndArray();
      }
      Writer.EndObject();
    }
  }
  Writer.EndObject();
  Writer.Key(u"required");
  Writer.BeginArray();
  // Example: "city" marked required and "unit" not give "required":["city"].
  for (const TChatToolParameter& parameter : Parameters)
    for (const TChatToolParameterProperty& property : parameter.Properties)
      if (property.IsRequired) Writer.String(property.Name);
  Writer.EndArray();
  Writer.EndObject();
  Writer.EndObject();
  Writer.EndObject();
}

QString TChatTool::ToJSON() const {
  TOrderedJsonWriter writer;
  ToJSON(writer);
  return writer.Text();
}

}  // namespace Lumetra::Ai::Ollama
