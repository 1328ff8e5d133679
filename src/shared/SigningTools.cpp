/*
 * Reads and writes the stored signing-tool entries. Read splits one entry with
 * TStrUtils::ExplodeStrings, and ReadAll and Find pass every entry through it, so all three drop
 * the same malformed entries. Entry builds the stored form back from a tool.
 */
#include "shared/SigningTools.h"

#include "shared/StrUtils.h"

namespace Lumetra::Shared {

const QString TSigningTools::ExePlaceholder = QStringLiteral("%EXE%");

std::optional<TSigningTool> TSigningTools::Read(const QString& Entry) {
  const TArrayStrings parts = TStrUtils::ExplodeStrings(QString(Separator), Entry);
  // A second separator, as in "a¶b¶c", gives three parts and drops the entry instead of cutting
  // after the first one; an entry with no separator gives one part.
  if (parts.size() != 2) return std::nullopt;
  return TSigningTool{parts[0], parts[1]};
}

QList<TSigningTool> TSigningTools::ReadAll(const QStringList& Entries) {
  QList<TSigningTool> tools;
  for (const QString& entry : Entries)
    if (std::optional<TSigningTool> tool = Read(entry)) tools.append(*tool);
  return tools;
}

std::optional<TSigningTool> TSigningTools::Find(const QStringList& Entries, const QString& Name) {
  for (const QString& entry : Entries) {
    std::optional<TSigningTool> tool = Read(entry);
    if (tool && tool->Name == Name) return tool;
  }
  return std::nullopt;
}

QString TSigningTools::Entry(const TSigningTool& Tool) {
  return Tool.Name + Separator + Tool.CommandLine;
}

bool TSigningTools::HasExePlaceholder(const QString& CommandLine) {
  return CommandLine.contains(ExePlaceholder, Qt::CaseInsensitive);
}

}  // namespace Lumetra::Shared
