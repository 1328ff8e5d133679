/*
 * Shows a newly found release's change history and lets the user download its installer to a
 * chosen file. Showing the dialog starts a timer; when it fires, the history is fetched, and its
 * success fills the text and enables the download button. The download writes to
 * FDownloadedReleasePath. FIsDownloading blocks closing and repeated downloads, and
 * FCancelDownload mutes progress once aborted. FBusyCursor keeps the override cursor pushed at
 * most once. ShowNewReleaseDialog runs the dialog modally and, on a finished download, reveals the
 * saved file and returns its path.
 */
#include "designer/release/NewVersionInfoForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "designer/release/ProgramServerUtils.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseTransfer.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/ByteOrderMark.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/SysUtils.h"

namespace Lumetra::Designer {

namespace {

constexpr int MinimumWidth = 657;
constexpr int MinimumHeight = 450;

void ShowBox(const QString& Text, Platform::TMessageKind Kind,
             const Shared::TTranslator& Translator) {
  Platform::MessageDialogs().ShowMessage(Text, Shared::TMessageDialog(Translator).Title(Kind), Kind,
                                         Platform::TMessageButton::Ok);
}

}  // namespace

// Through KeptPosition, the dialog's placement is tied to the NewVersionInfoForm entry of the
// program configuration.
TNewVersionInfoForm::TNewVersionInfoForm(QWidget* Parent)
    : TDialogForm(
          Parent, &KeptPosition<&Shared::TProgramConfig::NewVersionInfoForm>,
          Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      LatestChangesLabel(new QLabel(this)),
      HistoryRichEdit(new QTextEdit(this)),
      TipPanel(new QWidget(this)),
      FormTipText(new QLabel(TipPanel)),
      DownloadProgressBar(new QProgressBar(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      DownloadHistoryTimer(new QTimer(this)),
      HistoryHttp(new TReleaseTransfer(this)),
      ReleaseHttp(new TReleaseTransfer(this)) {
  setObjectName(QStringLiteral("NewVersionInfoForm"));
  setWindowTitle(FTranslator.T("New release found!"));
  setMinimumSize(MinimumWidth, MinimumHeight);
  SetPosition(Shared::TFormStartPosition::MainFormCenter);

  LatestChangesLabel->setObjectName(QStringLiteral("LatestChangesLabel"));
  LatestChangesLabel->setText(FTranslator.T("Latest changes"));
  QFont bold = LatestChangesLabel->font();
  bold.setBold(true);
  LatestChangesLabel->setFont(bold);

  HistoryRichEdit->setObjectName(QStringLiteral("HistoryRichEdit"));
  HistoryRichEdit->setReadOnly(true);
  HistoryRichEdit->setAcceptRichText(false);
  HistoryRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  HistoryRichEdit->setPlainText(
      QLatin1String("\n") +
      FTranslator.T("A new product release has been found and the program is getting the latest "
                    "changes now..."));

  TipPanel->setObjectName(QStringLiteral("TipPanel"));
  FormTipText->setObjectName(QStringLiteral("FormTipText"));
  FormTipText->setWordWrap(true);
  FormTipText->setText(FTranslator.T(
      "A new release of Ostrand Lumetra has been found. You can read about the program history "
      "with the last release changes. After read the last changes you can proceed to download "
      "and install the new product release."));
  auto* tipLayout = new QVBoxLayout(TipPanel);
  tipLayout->setContentsMargins(0, 0, 0, 0);
  tipLayout->addWidget(FormTipText);

  DownloadProgressBar->setObjectName(QStringLiteral("DownloadProgressBar"));
  DownloadProgressBar->setVisible(false);

  OkButton->setObjectName(QStringLiteral("OkButton"));
  OkButton->setText(FTranslator.T("Download the latest release"));
  OkButton->setDefault(true);
  // Stays disabled until the history has arrived (HistoryFinished) and while a download runs.
  OkButton->setEnabled(false);
  connect(OkButton, &QPushButton::clicked, this, &TNewVersionInfoForm::OkButtonClick);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setText(FTranslator.T("Cancel"));
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &TNewVersionInfoForm::CancelButtonClick);

  DownloadHistoryTimer->setObjectName(QStringLiteral("DownloadHistoryTimer"));
  // HistoryDelayMs is the wait between the first show and the history request; the timer is
  // started in FormShow.
  DownloadHistoryTimer->setInterval(HistoryDelayMs);
  connect(DownloadHistoryTimer, &QTimer::timeout, this,
          &TNewVersionInfoForm::DownloadHistoryTimerTimer);

  HistoryHttp->setObjectName(QStringLiteral("HistoryHttp"));
  connect(HistoryHttp, &TReleaseTransfer::Progress, this, &TNewVersionInfoForm::HistoryHttpWork);
  connect(HistoryHttp, &TReleaseTransfer::Finished, this, &TNewVersionInfoForm::HistoryFinished);
  ReleaseHttp->setObjectName(QStringLiteral("ReleaseHttp"));
  connect(ReleaseHttp, &TReleaseTransfer::Progress, this, &TNewVersionInfoForm::ReleaseHttpWork);
  connect(ReleaseHttp, &TReleaseTransfer::Finished, this, &TNewVersionInfoForm::ReleaseFinished);

  // Escape is the cancel button's, so during a download it stops the transfer instead of
  // closing the dialog.
  SetDialogButtons(OkButton, CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LatestChangesLabel);
  layout->addWidget(HistoryRichEdit, 1);
  layout->addWidget(TipPanel);
  layout->addWidget(DownloadProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
}

TNewVersionInfoForm::~TNewVersionInfoForm() { SetBusyCursor(false); }

void TNewVersionInfoForm::DownloadHistoryTimerTimer() {
  // Stopping it in its own handler makes the repeating timer fire only once.
  DownloadHistoryTimer->stop();
  LoadReleaseHistory();
}

void TNewVersionInfoForm::LoadReleaseHistory() {
  // The busy cursor stays until HistoryFinished, or until the destructor when that never runs.
  SetBusyCursor(true);
  HistoryHttpWorkBegin();
  const TReleaseServer& server = TReleaseServer::Current();
  HistoryHttp->Start(server.HistoryUrl(), server.HistoryLimits);
}

void TNewVersionInfoForm::HistoryFinished() {
  HistoryHttpWorkEnd();
  SetBusyCursor(false);
  const TReleaseTransfer::TState state = HistoryHttp->State();
  // This state arises when FormClose has aborted the transfer; no error box is shown then.
  if (state == TReleaseTransfer::TState::Cancelled) return;  // the dialog is closing
  if (state == TReleaseTransfer::TState::Succeeded) {
    // The UTF-8 byte order mark is stripped so that it does not appear as a character at the top
    // of the text.
    const QByteArrayView bytes = Shared::WithoutUtf8ByteOrderMark(HistoryHttp->Data());
    HistoryRichEdit->setPlainText(QString::fromUtf8(bytes.data(), bytes.size()));
    OkButton->setEnabled(true);
    return;
  }
  ShowError(TProgramServerUtils::FailureText(
      FTranslator.T("Sorry, an error occurs and the program cannot retrieve the latest changes."),
      HistoryHttp->ErrorText()));
  // When the dialog runs modally, this modal result ends it; shown any other way, it is closed
  // directly.
  SetModalResult(Shared::TModalResult::Cancel);
  if (!IsModalRunning()) close();
}

void TNewVersionInfoForm::OkButtonClick() {
  // Ignores the call during a download and before the history has loaded, for example when Enter
  // presses the default button.
  if (FIsDownloading || !OkButton->isEnabled()) return;
  Platform::TFileDialogOptions options;
  options.Title = FTranslator.T("Save the new release");
  options.OkButtonText = options.Title;
  options.DefaultExtension = QStringLiteral("exe");
  options.FileTypes = {{FTranslator.T("Executable files"), QStringLiteral("*.exe")}};
  options.OverwritePrompt = true;
  options.FileName = QLatin1String(TReleaseServer::InstallerName);
  // A dialog told a folder that does not exist would open wherever the designer was started.
  const QString desktop = Shared::TSysUtils::GetUserDesktopDirPath();
  // An empty desktop path, or one that is not a folder, falls back to the home folder.
  options.Folder = !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
  const std::optional<QString> path =
      Platform::FileDialogs().Show(Platform::TFileDialogKind::Save, options);
  if (!path) return;
  FDownloadedReleasePath = *path;
  OkButton->setEnabled(false);
  // From here on, FormCloseQuery refuses to close until ReleaseFinished clears the flag.
  FIsDownloading = true;
  // Reset so that the progress of this new download is shown again after an earlier cancel.
  FCancelDownload = false;
  HistoryHttpWorkBegin();
  const TReleaseServer& server = TReleaseServer::Current();
  ReleaseHttp->Start(server.DownloadUrl(), server.InstallerLimits, FDownloadedReleasePath);
}

void TNewVersionInfoForm::ReleaseFinished() {
  HistoryHttpWorkEnd();
  // Re-enabled whatever the outcome, so a failed or cancelled download can be started again.
  OkButton->setEnabled(true);
  FIsDownloading = false;
  switch (ReleaseHttp->State()) {
    case TReleaseTransfer::TState::Succeeded:
      // A successful download ends the dialog with Ok, which ShowNewReleaseDialog reads as "file
      // saved".
      SetModalResult(Shared::TModalResult::Ok);
      if (!IsModalRunning()) close();
      return;
    case TReleaseTransfer::TState::Failed:
      ShowError(TProgramServerUtils::FailureText(
          FTranslator.T("Sorry, an error occurs and the program cannot download the new release."),
          ReleaseHttp->ErrorText()));
      return;
    default:
      return;  // cancelled: Cancel says so
  }
}

void TNewVersionInfoForm::CancelButtonClick() {
  if (!FIsDownloading) {
    SetModalResult(Shared::TModalResult::Cancel);
    if (!IsModalRunning()) close();
    return;
  }
  // Set before Abort so that progress still reported afterwards does not show the bar again;
  // FIsDownloading stays set until ReleaseFinished.
  FCancelDownload = true;
  ReleaseHttp->Abort();
  ShowBox(FTranslator.T("The download has been cancelled."), Platform::TMessageKind::Information,
          FTranslator);
  DownloadProgressBar->setVisible(false);
}

void TNewVersionInfoForm::HistoryHttpWorkBegin() {
  // A range of 0 to 0 makes the bar an endless busy indicator.
  DownloadProgressBar->setRange(0, 0);  // busy until the size is known
  DownloadProgressBar->setVisible(true);
}

void TNewVersionInfoForm::HistoryHttpWork(qint64 Received, qint64 Total) {
  DownloadProgressBar->setVisible(true);
  if (Total > 0) {
    DownloadProgressBar->setRange(0, 1000);
    // Scaled to 1000 steps so that large sizes fit an int. For example, 512 of 2048 bytes gives
    // 250; qMin keeps the value at 1000 if more arrives than announced.
    DownloadProgressBar->setValue(static_cast<int>(qMin(Received, Total) * 1000 / Total));
  } else {
    DownloadProgressBar->setRange(0, 0);
  }
}

void TNewVersionInfoForm::ReleaseHttpWork(qint64 Received, qint64 Total) {
  if (!FCancelDownload) HistoryHttpWork(Received, Total);
}

void TNewVersionInfoForm::HistoryHttpWorkEnd() {
  DownloadProgressBar->setVisible(false);
  DownloadProgressBar->reset();
}

void TNewVersionInfoForm::SetBusyCursor(bool Busy) {
  // Repeated calls with the same value change nothing, so each override cursor pushed is restored
  // exactly once.
  if (Busy == FBusyCursor) return;
  FBusyCursor = Busy;
  if (Busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TNewVersionInfoForm::ShowError(const QString& Text) {
  ShowBox(Text, Platform::TMessageKind::Error, FTranslator);
}

// A running download must be cancelled first; Cancel aborts it rather than closing.
void TNewVersionInfoForm::FormCloseQuery(bool& CanClose) { CanClose = !FIsDownloading; }

void TNewVersionInfoForm::FormShow() {
  TDialogForm::FormShow();
  DownloadHistoryTimer->start();
}

void TNewVersionInfoForm::FormClose() {
  // The pending timer is stopped and the history transfer aborted, so HistoryFinished sees
  // Cancelled and stays silent.
  DownloadHistoryTimer->stop();
  HistoryHttp->Abort();
  TDialogForm::FormClose();
}

QString ShowNewReleaseDialog(QWidget* Parent) {
  // Has its own translator because the message below is shown after the form is gone.
  const Shared::TTranslator translator;
  QString path;
  {
    TNewVersionInfoForm form(Parent);
    // An empty path means the user cancelled or the download did not finish.
    if (form.ShowModal() != Shared::TModalResult::Ok) return QString();
    path = form.DownloadedReleasePath();
  }
  // The designer never runs what it downloaded: nothing has checked the file, and the
  // installer is made for another system. It is shown where it was saved instead.
  ShowBox(translator.T("The new release has been saved to \"%s\". The designer does not run "
                       "downloaded files: the file is shown in the file manager.",
                       {path}),
          Platform::TMessageKind::Information, translator);
  Shared::TSysUtils::ShellExplore(path);
  return path;
}

}  // namespace Lumetra::Designer
