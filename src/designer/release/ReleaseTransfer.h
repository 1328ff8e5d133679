// One GET from the update server, the way every release request is made: TLS 1.2 or later with
// the server's certificate chain and host name verified (a failed check fails the request),
// redirects followed only to addresses at least as safe (never from https to http), the user
// agent "Mozilla/5.0", and an end when nothing arrives for TimeoutMs, so a server that accepts
// and never answers cannot hold the designer. The request's limits bound the rest: an answer
// longer than their MaxBytes (by its Content-Length or by what arrives) fails the transfer
// without being read any further, and so does a transfer still running at their deadline, so
// a server that sends without end, or a byte now and then, cannot hold it either.
//
// The answer goes into memory, or, for a download, into a temporary file beside the target that
// takes the target's place only when the whole answer has arrived: a cancelled or failed
// download leaves the target as it was and no temporary file behind.
//
// The transfer runs in the event loop of its thread: Start returns at once and Finished follows,
// so the window goes on taking the user's input meanwhile. The error text never names the address
// asked for or any address it was sent on to, and never holds the download's access value.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "designer/release/TransferLimits.h"
#include "shared/Translator.h"

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

namespace Lumetra::Designer {

class TReleaseTransfer : public QObject {
  Q_OBJECT

 public:
  static constexpr int TimeoutMs = 5000;
  static constexpr const char* UserAgent = "Mozilla/5.0";

  enum class TState { Idle, Running, Succeeded, Failed, Cancelled };

  explicit TReleaseTransfer(QObject* Parent = nullptr);
  ~TReleaseTransfer() override;

  // Starts fetching `Url` within `Limits` into memory, or into the file `TargetPath` when it
  // is not empty. A target that cannot be written fails the transfer at once (Finished comes
  // from the event loop). Not while a transfer runs.
  void Start(const QUrl& Url, const TTransferLimits& Limits, const QString& TargetPath = QString());
  // Ends a running transfer as cancelled (Finished is emitted before it returns); the target,
  // if any, stays as it was.
  void Abort();

  TState State() const { return FState; }
  bool IsRunning() const { return FState == TState::Running; }
  // The answer's bytes of a transfer into memory.
  const QByteArray& Data() const { return FData; }
  // The bytes of the answer taken from the server so far (at most one more than MaxBytes).
  qint64 Received() const { return FReceived; }
  // Why a failed transfer failed, as a sentence.
  const QString& ErrorText() const { return FErrorText; }

 signals:
  // Bytes received so far and the expected count (-1 while unknown).
  void Progress(qint64 Received, qint64 Total);
  // The transfer has ended, whichever way.
  void Finished();

 private:
  void ReadAvailable();
  // Counts `Count` bytes more and says so (Progress).
  void Received(qint64 Count);
  void ReplyFinished();
  // Fails the transfer when the answer says it is longer than MaxBytes.
  void CheckAnnouncedLength();
  // Leaves the reply: nothing more is read from it and it reports nothing more.
  void DropReply();
  // Leaves the reply and fails the transfer with `Text`.
  void DropAndFail(const QString& Text);
  void Fail(const QString& Text);
  void End(TState State);
  // Qt's error text of the reply with every address and the access value taken out.
  QString CleanErrorText(const QString& Text) const;
  QString TooLongText() const;

  Shared::TTranslator FTranslator;
  QNetworkAccessManager* const FManager;
  QTimer* const FDeadline;
  TTransferLimits FLimits;
  QNetworkReply* FReply = nullptr;
  std::unique_ptr<QSaveFile> FTarget;
  TState FState = TState::Idle;
  bool FAbortRequested = false;
  QByteArray FData;
  qint64 FReceived = 0;
  QString FErrorText;
};

}  // namespace Lumetra::Designer
