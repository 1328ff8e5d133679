// The functions a chat request offers the model, and their JSON form.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "ai/OrderedJsonWriter.h"

namespace Lumetra::Ai::Ollama {

// One argument of a tool; every argument is a string.
struct TChatToolParameterProperty {
  QString Name;
  QString Description;
  bool IsRequired = false;
  // The allowed values; empty for free text.
  QStringList Enum;
};

// A group of arguments; the groups of a tool merge into one list in JSON.
struct TChatToolParameter {
  std::vector<TChatToolParameterProperty> Properties;
};

struct TChatTool {
  QString Name;
  QString Description;
  std::vector<TChatToolParameter> Parameters;

  // {"type":"function","function":{"name":..,"description":..,"parameters":{"type":"object",
  // "properties":{..},"required":[..]}}}, the arguments of every group in order.
  void ToJSON(TOrderedJsonWriter& Writer) const;
  QString ToJSON() const;
};

}  // namespace Lumetra::Ai::Ollama
