/*
 * Turns kvo.shell calls into TSysUtils shell actions. Each handler reads its members from the
 * call, answers a failure when the required one is empty, runs the action and answers. execute and
 * explore answer true or the system's reason, trimmed by SystemErrorText. command answers the
 * command's output as text, and windows answers the list of window titles.
 */
#include "browser/bridge/functions/ShellFunctions.h"

#include <QStringList>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/SysUtils.h"

namespace Lumetra::Browser {

using Shared::TSysUtils;

namespace {

// A system's reason as the page gets it: without trailing blanks, line breaks and points.
QString SystemErrorText(QString Text) {
  // Trims from the end only: "Permission denied.\n" becomes "Permission denied", while a point or
  // blank inside the text stays.
  while (!Text.isEmpty() && (Text.back().isSpace() || Text.back() == QLatin1Char('.')))
    Text.chop(1);
  return Text;
}

// True, or the failure with the reason `ErrorText`.
TBridgeAnswer Outcome(TBridgeCall& Call, bool Done, const QString& ErrorText) {
  return Done ? Call.Succeed(TBridgeReply::BooleanResult(true))
              : Call.Fail(SystemErrorText(ErrorText));
}

}  // namespace

TBridgeAnswer TShellFunctions::Execute(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  // Not required: when absent it is the empty text, and the program starts with no arguments.
  const QString arguments = Call.Text(u"arguments");
  QString errorText;
  const bool started = TSysUtils::ShellExec(filePath, arguments, &errorText);
  return Outcome(Call, started, errorText);
}

TBridgeAnswer TShellFunctions::Explore(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  QString errorText;
  const bool shown = TSysUtils::ShellExplore(filePath, &errorText);
  return Outcome(Call, shown, errorText);
}

TBridgeAnswer TShellFunctions::Command(TBridgeCall& Call) {
  const QString command = Call.Text(u"command");
  if (command.isEmpty()) return Call.Fail(QStringLiteral("Missing command"));
  const QString workingDir = Call.Text(u"workingDir");
  // Only the exact text "true" sets it; "True" or "1" reads as false, and an absent member takes
  // the default "false".
  const bool showWindow =
      Call.Text(u"showWindow", QStringLiteral("false")) == QLatin1String("true");
  return Call.Succeed(
      TBridgeReply::TextResult(TSysUtils::GetDosOutput(command, workingDir, showWindow)));
}

TBridgeAnswer TShellFunctions::Windows(TBridgeCall& Call) {
  QStringList titles;
  TSysUtils::GetWindowsCaptions(titles);
  return Call.Succeed(TBridgeReply::ListResult(titles));
}

}  // namespace Lumetra::Browser
