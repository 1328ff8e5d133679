#include "designer/release/ReleaseTransfer.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <utility>

#include "designer/release/ReleaseServer.h"

namespace Lumetra::Designer {

namespace {

// What the reply itself may hold of the answer before it is read: beyond that the server is
// made to wait, so an answer that is too long never piles up in memory unread.
constexpr qint64 ReplyBufferBytes = 256 * 1024;

QNetworkRequest ReleaseRequest(const QUrl& Url) {
  QNetworkRequest request(Url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(TReleaseTransfer::UserAgent));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(TReleaseTransfer::TimeoutMs);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const QList<QSslCertificate>& extra = TReleaseServer::Current().ExtraCaCertificates;
  if (!extra.isEmpty()) tls.addCaCertificates(extra);
  request.setSslConfiguration(tls);
  return request;
}

}  // namespace

TReleaseTransfer::TReleaseTransfer(QObject* Parent)
    : QObject(Parent), FManager(new QNetworkAccessManager(this)), FDeadline(new QTimer(this)) {
  FDeadline->setSingleShot(true);
  connect(FDeadline, &QTimer::timeout, this, [this] {
    if (IsRunning() && FReply)
      DropAndFail(FTranslator.T("The server took too long to send its answer."));
  });
}

TReleaseTransfer::~TReleaseTransfer() {
  DropReply();
  if (FTarget) FTarget->cancelWriting();
}

void TReleaseTransfer::Start(const QUrl& Url, const TTransferLimits& Limits,
                             const QString& TargetPath) {
  if (IsRunning()) return;
  FState = TState::Running;
  FLimits = Limits;
  FAbortRequested = false;
  FData.clear();
  FReceived = 0;
  FErrorText.clear();
  FTarget.reset();
  if (!TargetPath.isEmpty()) {
    FTarget = std::make_unique<QSaveFile>(TargetPath);
    if (!FTarget->open(QIODevice::WriteOnly)) {
      const QString reason = FTarget->errorString();
      FTarget.reset();
      // Finished comes from the event loop, as it does for every other outcome.
      QTimer::singleShot(0, this, [this, reason] {
        if (IsRunning()) Fail(FTranslator.T("The file cannot be written: %s", {reason}));
      });
      return;
    }
  }
  FReply = FManager->get(ReleaseRequest(Url));
  FReply->setReadBufferSize(ReplyBufferBytes);
  connect(FReply, &QNetworkReply::metaDataChanged, this, &TReleaseTransfer::CheckAnnouncedLength);
  connect(FReply, &QIODevice::readyRead, this, &TReleaseTransfer::ReadAvailable);
  connect(FReply, &QNetworkReply::finished, this, &TReleaseTransfer::ReplyFinished);
  FDeadline->start(FLimits.DeadlineMs);
}

void TReleaseTransfer::Abort() {
  if (!IsRunning()) return;
  FAbortRequested = true;
  if (FReply) FReply->abort();
  // Without a reply (a target that could not be opened) the end is already on its way.
  if (IsRunning() && !FReply) End(TState::Cancelled);
}

void TReleaseTransfer::CheckAnnouncedLength() {
  if (!FReply) return;
  const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > FLimits.MaxBytes) DropAndFail(TooLongText());
}

void TReleaseTransfer::ReadAvailable() {
  if (!FReply || !FReply->isOpen()) return;  // an aborted reply has nothing more to read
  // One byte past the limit shows that the answer is too long; the rest is never read.
  const qint64 room = FLimits.MaxBytes - FReceived + 1;
  const QByteArray bytes = FReply->read(qMin(FReply->bytesAvailable(), room));
  if (bytes.isEmpty()) return;
  if (FTarget && FTarget->write(bytes) != bytes.size()) {
    DropAndFail(FTranslator.T("The file cannot be written: %s", {FTarget->errorString()}));
    return;
  }
  if (!FTarget) FData += bytes;
  Received(bytes.size());
  if (FReceived > FLimits.MaxBytes && FReply) DropAndFail(TooLongText());
}

void TReleaseTransfer::Received(qint64 Count) {
  FReceived += Count;
  // The reply's own progress signal is held back for a while after the request starts, so a
  // transfer whose first bytes arrive soon and then pause would show no progress at all.
  const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
  emit Progress(FReceived, length.isValid() ? length.toLongLong() : -1);
}

void TReleaseTransfer::ReplyFinished() {
  QNetworkReply* reply = FReply;
  if (!reply) return;
  ReadAvailable();
  if (!FReply) return;  // the target failed and the transfer has ended
  FReply = nullptr;
  reply->deleteLater();
  const QNetworkReply::NetworkError error = reply->error();
  if (FAbortRequested) {
    End(TState::Cancelled);
  } else if (error == QNetworkReply::OperationCanceledError) {
    // Only the time-out cancels a request that was not aborted.
    Fail(FTranslator.T("The server did not answer in time."));
  } else if (error != QNetworkReply::NoError) {
    Fail(CleanErrorText(reply->errorString()));
  } else if (FTarget && !FTarget->commit()) {
    Fail(FTranslator.T("The file cannot be written: %s", {FTarget->errorString()}));
  } else {
    End(TState::Succeeded);
  }
}

void TReleaseTransfer::DropReply() {
  QNetworkReply* reply = std::exchange(FReply, nullptr);
  if (!reply) return;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

void TReleaseTransfer::DropAndFail(const QString& Text) {
  DropReply();
  Fail(Text);
}

void TReleaseTransfer::Fail(const QString& Text) {
  FErrorText = Text;
  End(TState::Failed);
}

void TReleaseTransfer::End(TState State) {
  FDeadline->stop();
  // A file not committed is discarded with its temporary file; the target is untouched.
  if (FTarget) FTarget->cancelWriting();
  FTarget.reset();
  FState = State;
  emit Finished();
}

QString TReleaseTransfer::CleanErrorText(const QString& Text) const {
  // Qt names the address in many of its texts ("Error transferring <address> - server
  // replied: Not Found"), and a redirect's target may hold anything.
  static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S*"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString text = Text;
  text.remove(address);
  const QString& access = TReleaseServer::Current().AccessValue;
  if (!access.isEmpty()) text.remove(access);
  text = text.replace(blanks, QStringLiteral(" ")).trimmed();
  if (text.isEmpty()) return FTranslator.T("The server could not be reached.");
  return text;
}

QString TReleaseTransfer::TooLongText() const {
  return FTranslator.T("The server's answer is longer than %s.",
                       {QLocale().formattedDataSize(FLimits.MaxBytes, 0)});
}

}  // namespace Lumetra::Designer
