/*
 * Compiles a file-name mask into a list of steps once, in the constructor, and then tests names
 * against those steps. The constructor folds each literal character and set bound to upper case,
 * collapses runs of "*" and rejects "/", NUL and an unclosed "[". Matches folds the name the same
 * way and walks name and steps together. When a step fails it backs up only to the latest "*". The
 * exact mask "*.*" skips the steps and sets a flag that matches every name.
 */
#include "shared/FileMask.h"

#include <QChar>
#include <QList>

namespace Lumetra::Shared {

namespace {

// Letter case ignored: both sides compare in their upper-case form.
char32_t Folded(char32_t Char) { return QChar::toUpper(Char); }

}  // namespace

TFileMask::TFileMask(const QString& Mask) {
  // Compared before any parsing, so only exactly "*.*" gets the shortcut; "*.*x" or "*.**" are
  // compiled as steps.
  if (Mask == QLatin1String("*.*")) {
    FMatchesAll = true;
    return;
  }
  const QList<uint> chars = Mask.toUcs4();
  for (qsizetype i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'/' || c == 0)
      throw TFileMaskError("the file mask holds a character that no file name holds");
    TStep step;
    step.Kind = TStep::TKind::Char;
    if (c == U'*') {
      // Runs of "*" match as one.
      if (!FSteps.empty() && FSteps.back().Kind == TStep::TKind::AnyRun) continue;
      step.Kind = TStep::TKind::AnyRun;
    } else if (c == U'?') {
      step.Kind = TStep::TKind::AnyOne;
    } else if (c == U'[') {
      step.Kind = TStep::TKind::Set;
      // A "]" right after "[" or "[!" closes the set at once and leaves it empty, so "[]" matches
      // no character and "[!]" matches any one.
      qsizetype j = i + 1;
      if (j < chars.size() && chars[j] == U'!') {
        step.Negated = true;
        ++j;
      }
      for (; j < chars.size() && chars[j] != U']'; ++j) {
        const char32_t low = chars[j];
        if (low == U'/' || low == 0)
          throw TFileMaskError("the file mask holds a character that no file name holds");
        // "a-c" is a range; a "-" before the closing "]" stands for itself.
        if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
          step.Ranges.emplace_back(Folded(low), Folded(chars[j + 2]));
          j += 2;
        } else {
          step.Ranges.emplace_back(Folded(low), Folded(low));
        }
      }
      if (j >= chars.size()) throw TFileMaskError("the file mask has a \"[\" without its \"]\"");
      // Resumes the outer loop at the closing "]"; the loop's ++i then moves past it.
      i = j;
    } else {
      step.Char = Folded(c);
    }
    FSteps.push_back(std::move(step));
  }
}

bool TFileMask::StepMatches(const TStep& Step, char32_t Char) const {
  switch (Step.Kind) {
    case TStep::TKind::AnyOne:
      return true;
    case TStep::TKind::Char:
      return Step.Char == Char;
    case TStep::TKind::Set: {
      bool inSet = false;
      for (const auto& [low, high] : Step.Ranges) inSet = inSet || (Char >= low && Char <= high);
      return inSet != Step.Negated;
    }
    case TStep::TKind::AnyRun:
      // Matches handles "*" before it ever calls this, so this case is only a fallback.
      break;
  }
  return false;
}

bool TFileMask::Matches(const QString& Name) const {
  if (FMatchesAll) return true;
  QList<uint> name = Name.toUcs4();
  for (uint& c : name) c = Folded(c);
  // Each step but "*" takes exactly one character, so the last "*" met is the only one that
  // ever needs to take more.
  std::size_t step = 0, lastRun = 0;
  qsizetype at = 0, runFrom = -1;
  const std::size_t steps = FSteps.size();
  while (at < name.size()) {
    if (step < steps && FSteps[step].Kind == TStep::TKind::AnyRun) {
      lastRun = step++;
      runFrom = at;
    } else if (step < steps && StepMatches(FSteps[step], name[at])) {
      ++step;
      ++at;
    } else if (runFrom >= 0) {
      // Example: mask "a*b" against "axb": "*" records run start 1, and "B" fails on "X". The run
      // then takes one more character, resuming at the step "B" and position 2, where it matches.
      step = lastRun + 1;
      at = ++runFrom;
    } else {
      return false;
    }
  }
  while (step < steps && FSteps[step].Kind == TStep::TKind::AnyRun) ++step;
  return step == steps;
}

}  // namespace Lumetra::Shared
