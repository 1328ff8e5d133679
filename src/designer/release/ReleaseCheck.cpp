/*
 * Runs one release check. Start clears the last outcome and fetches the current server's
 * Version.txt within its limits. TransferFinished then turns the transfer's end into an outcome, a
 * date or an error text, and emits Finished.
 */
#include "designer/release/ReleaseCheck.h"

#include "designer/release/ProgramServerUtils.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseTransfer.h"

namespace Lumetra::Designer {

TReleaseCheck::TReleaseCheck(QObject* Parent)
    : QObject(Parent), FTransfer(new TReleaseTransfer(this)) {
  // Queued: the end is told from an event of its own, outside the reply's signals.
  connect(FTransfer, &TReleaseTransfer::Finished, this, &TReleaseCheck::TransferFinished,
          Qt::QueuedConnection);
}

void TReleaseCheck::Start() {
  if (FRunning) return;
  FRunning = true;
  FOutcome = TOutcome::None;
  FLatestReleaseDate = QDate();
  FErrorText.clear();
  const TReleaseServer& server = TReleaseServer::Current();
  FTransfer->Start(server.VersionUrl(), server.VersionLimits);
}

qint64 TReleaseCheck::Received() const { return FTransfer->Received(); }

void TReleaseCheck::TransferFinished() {
  // Only the end of a transfer this check started, and that has stopped running, becomes an
  // outcome; a stray or repeated Finished changes nothing.
  if (!FRunning || FTransfer->IsRunning()) return;
  FRunning = false;
  if (FTransfer->State() != TReleaseTransfer::TState::Succeeded) {
    FOutcome = TOutcome::Failed;
    FErrorText = FTransfer->ErrorText();
  } else {
    FLatestReleaseDate =
        TProgramServerUtils::ParseReleaseDate(QString::fromUtf8(FTransfer->Data()));
    if (!FLatestReleaseDate.isValid()) {
      FOutcome = TOutcome::Failed;
      FErrorText = FTranslator.T("The server's release information holds no date.");
    } else {
      // Only a strictly later day counts: a server date on the built-in day gives LatestRelease.
      FOutcome = FLatestReleaseDate > TProgramServerUtils::BuiltInReleaseDate()
                     ? TOutcome::NewerRelease
                     : TOutcome::LatestRelease;
    }
  }
  emit Finished();
}

}  // namespace Lumetra::Designer
