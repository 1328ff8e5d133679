// The signing tools of the program configuration: each entry of SigningTools.SigningTools is a
// name, the character "¶" and a command line that holds "%EXE%" (in any letter case) where the
// executable's path goes. Every reader of the list reads an entry the same way: it splits at
// every "¶", and an entry that gives other than exactly two parts is no tool at all.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Lumetra::Shared {

struct TSigningTool {
  QString Name;         // as typed, not trimmed
  QString CommandLine;  // as typed, not trimmed

  bool operator==(const TSigningTool&) const = default;
};

class TSigningTools {
 public:
  static constexpr QChar Separator = QChar(0x00B6);
  // The placeholder of the executable's path in a command line, matched without regard to case.
  static const QString ExePlaceholder;

  // The tool `Entry` holds; none when it does not split into exactly two parts at "¶".
  static std::optional<TSigningTool> Read(const QString& Entry);
  // The tools of the well-formed entries, in their order.
  static QList<TSigningTool> ReadAll(const QStringList& Entries);
  // The first well-formed entry named exactly `Name` (letter case counts).
  static std::optional<TSigningTool> Find(const QStringList& Entries, const QString& Name);
  // The entry that stores `Tool`: name, "¶", command line.
  static QString Entry(const TSigningTool& Tool);
  // Whether `CommandLine` holds the placeholder, in any letter case.
  static bool HasExePlaceholder(const QString& CommandLine);
};

}  // namespace Lumetra::Shared
