// File-name masks as folder searches read them: "*" any run of characters (none included), "?"
// one character, "[...]" one character of a set ("[a-c]" a range, "[!a-c]" any character but
// those), every other character itself; letter case is ignored and "*.*" matches every name,
// with or without a dot. A mask names files of one folder, so it cannot hold "/" or NUL.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace Lumetra::Shared {

// A mask that cannot be read: an unclosed "[", or a character no file name holds.
class TFileMaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFileMask {
 public:
  // Reads `Mask`; raises TFileMaskError for a mask that cannot be read.
  explicit TFileMask(const QString& Mask);

  // Whether the file name `Name` (without folder) matches.
  bool Matches(const QString& Name) const;

 private:
  // One step of the mask: "*", "?", a set, or one character.
  struct TStep {
    enum class TKind { AnyRun, AnyOne, Set, Char } Kind = TKind::Char;
    char32_t Char = 0;                                  // TKind::Char
    std::vector<std::pair<char32_t, char32_t>> Ranges;  // TKind::Set, bounds included
    bool Negated = false;                               // TKind::Set: "[!...]"
  };
  bool StepMatches(const TStep& Step, char32_t Char) const;

  std::vector<TStep> FSteps;
  bool FMatchesAll = false;  // "*.*"
};

}  // namespace Lumetra::Shared
