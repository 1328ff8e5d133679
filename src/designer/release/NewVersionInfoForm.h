// The "New release found!" dialog: it loads the release history from the update server and
// shows it as plain text, then downloads the new installer to a file the user chooses.
//
// The history is asked for 500 ms after the dialog shows; the download button is enabled once
// it has arrived, and a history that cannot be loaded is reported and closes the dialog. The
// transfers run in the dialog's own event loop, so Cancel stays live: during the download it
// stops the transfer and the dialog stays open; otherwise it closes the dialog. The dialog
// cannot be closed while the installer downloads. Each transfer keeps to the server's limits
// for it (TReleaseServer): an answer too long or too slow fails it. The file to save the
// installer to is asked for in the desktop folder, or in the home folder when there is none.
// The installer arrives in a temporary file beside the chosen one, which takes its place only
// when complete, so a cancelled or failed download leaves a file already there as it was. A
// failed download says so.
//
// The dialog keeps its place in the configuration (NewVersionInfoForm.Position).
#pragma once

#include <QString>

#include "designer/widgets/DialogForm.h"
#include "shared/Translator.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;

namespace Lumetra::Designer {

class TReleaseTransfer;

class TNewVersionInfoForm : public TDialogForm {
  Q_OBJECT

 public:
  static constexpr int HistoryDelayMs = 500;

  explicit TNewVersionInfoForm(QWidget* Parent = nullptr);
  ~TNewVersionInfoForm() override;

  // The file the installer was downloaded to (after the dialog closed with OK).
  const QString& DownloadedReleasePath() const { return FDownloadedReleasePath; }
  bool IsDownloading() const { return FIsDownloading; }

  QLabel* const LatestChangesLabel;
  QTextEdit* const HistoryRichEdit;
  QWidget* const TipPanel;
  QLabel* const FormTipText;
  QProgressBar* const DownloadProgressBar;
  QPushButton* const OkButton;
  QPushButton* const CancelButton;
  QTimer* const DownloadHistoryTimer;
  // The history's transfer and the installer's.
  TReleaseTransfer* const HistoryHttp;
  TReleaseTransfer* const ReleaseHttp;

  void DownloadHistoryTimerTimer();
  // Asks for the file to save the installer to, then downloads it there.
  void OkButtonClick();
  void CancelButtonClick();

 protected:
  void FormCloseQuery(bool& CanClose) override;
  void FormShow() override;
  void FormClose() override;

 private:
  void LoadReleaseHistory();
  void HistoryFinished();
  void ReleaseFinished();
  // The bar follows a transfer: shown while it runs, its maximum the expected byte count
  // (a busy bar while that is unknown); a cancelled download moves it no more.
  void HistoryHttpWorkBegin();
  void HistoryHttpWork(qint64 Received, qint64 Total);
  void ReleaseHttpWork(qint64 Received, qint64 Total);
  void HistoryHttpWorkEnd();
  void SetBusyCursor(bool Busy);
  void ShowError(const QString& Text);

  Shared::TTranslator FTranslator;
  bool FIsDownloading = false;
  bool FCancelDownload = false;
  bool FBusyCursor = false;
  QString FDownloadedReleasePath;
};

// Shows the new-release dialog modally. When it closes with the installer downloaded, says
// where the file is, that the designer does not run it, and shows it in the file manager; the
// downloaded file's path then, empty otherwise.
QString ShowNewReleaseDialog(QWidget* Parent = nullptr);

}  // namespace Lumetra::Designer
