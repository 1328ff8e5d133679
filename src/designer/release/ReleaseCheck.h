// One release check: the update server's latest release date (its Version.txt) against the
// release date built into the program. It runs in the event loop: Start returns at once and
// Finished follows, so the window goes on taking the user's input while the server is asked.
// Finished comes from an event of its own, never from inside the network's signals, so what
// follows it may open a modal dialog.
//
// A check that cannot be made (no connection, a certificate or TLS failure, an error status,
// silence or a transfer past its deadline, an answer too long, a text without a readable date)
// ends as Failed with its reason, never as "no newer release", so the user is never told the
// program is up to date when nobody knows.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include "shared/Translator.h"

namespace Lumetra::Designer {

class TReleaseTransfer;

class TReleaseCheck : public QObject {
  Q_OBJECT

 public:
  enum class TOutcome { None, NewerRelease, LatestRelease, Failed };

  explicit TReleaseCheck(QObject* Parent = nullptr);

  // Asks the server in use (TReleaseServer::Current) for its latest release date. Not while
  // the check runs.
  void Start();
  bool IsRunning() const { return FRunning; }

  // How the last check ended; None before its end.
  TOutcome Outcome() const { return FOutcome; }
  // True when the latest release is of a later day than the built-in one (the same day is not
  // newer).
  bool NewProgramVersionExists() const { return FOutcome == TOutcome::NewerRelease; }
  // The server's release date of a check that was made.
  const QDate& LatestReleaseDate() const { return FLatestReleaseDate; }
  // Why a failed check failed, as a sentence that names neither the server's address nor the
  // download's access value.
  const QString& ErrorText() const { return FErrorText; }
  // The bytes of the server's answer taken so far.
  qint64 Received() const;

 signals:
  void Finished();

 private:
  void TransferFinished();

  Shared::TTranslator FTranslator;
  TReleaseTransfer* const FTransfer;
  bool FRunning = false;
  TOutcome FOutcome = TOutcome::None;
  QDate FLatestReleaseDate;
  QString FErrorText;
};

}  // namespace Lumetra::Designer
