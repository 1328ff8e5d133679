// The one window of a compiled app: built from the app settings (size, limits, placement,
// border, full screen, stay on top, caption), it embeds the browser host that serves the app's
// files from the archive with the bridge attached, opens the start page, follows the page's
// title when the app asks for it, and lets the page decide whether the window may close.
//
// Closing: every close attempt is refused and forwarded to the page's close hook until the page
// calls kvo.app.close(). When no page can answer (no browser, a hook that is missing or throws,
// no answer within CloseAnswerTimeoutMs, or a document on top that is not the app's own), the
// window closes anyway.
//
// It is the bridge's host (IBridgeHost): the window functions of the page act on it through
// plain window calls.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include "browser/bridge/BridgeHost.h"
#include "shared/AppWindowSettingsMapper.h"
#include "shared/Form.h"

class QSystemTrayIcon;
class QTimer;

namespace Lumetra::Browser {
class TBrowserForm;
class TBrowserExternalModule;
}  // namespace Lumetra::Browser

namespace Lumetra::Runtime {

class TMainForm : public Shared::TForm, public Browser::IBridgeHost {
  Q_OBJECT

 public:
  // The script the window runs in the page at every close attempt.
  static constexpr const char* CloseQueryScript = "kvo.events.onCloseQuery();";
  // How long a close attempt waits for the page to take it before the window closes anyway.
  static constexpr int CloseAnswerTimeoutMs = 3000;

  // The start page: the second argument of the app's second-window command line, unchanged;
  // otherwise "file:///" followed by the start page's name.
  static QString StartPage(const QStringList& Arguments, const QString& AppID,
                           const QString& IndexHtml);

  // Builds the window from the start-up's state (FormCreate).
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  Browser::TBrowserForm* BrowserForm() const { return FBrowserForm; }
  Browser::TBrowserExternalModule* BrowserExternalModule() const { return FBrowserExternalModule; }
  bool CanClose() const { return FCanClose; }

  // --- IBridgeHost ---
  QString Caption() const override;
  void SetCaption(const QString& Value) override;
  bool StaysOnTop() const override;
  void SetStaysOnTop(bool Value) override;
  Qt::WindowStates WindowState() const override;
  void SetWindowState(Qt::WindowStates Value) override;
  void SetWindowVisible(bool Value) override;
  void BringToFront() override;
  QRect WindowRect() const override;
  void SetWindowRect(const QRect& Value) override;
  int WindowBorder() const override;
  void SetWindowBorder(int Value) override;
  QStringList Arguments() const override;
  void SetMenuBar(QMenuBar* MenuBar) override;
  QSystemTrayIcon* TrayIcon() override;
  bool TrayIconShown() const override;

 protected:
  void FormCloseQuery(bool& CanClose) override;
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void FormCreate();
  void FormClose();
  void HandleDocumentTitleChanged();
  void HandleAppCloseRequest();
  // Closes the window whatever the page says.
  void CloseAnyway();

  bool FCanClose = false;
  bool FDynamicAppTitle = false;
  bool FClosed = false;
  Browser::TBrowserForm* FBrowserForm = nullptr;
  Browser::TBrowserExternalModule* FBrowserExternalModule = nullptr;
  QTimer* FCloseAnswerTimer = nullptr;
  QSystemTrayIcon* FTrayIcon = nullptr;
  // The app's window settings on this window: size, limits, border, stay on top, start state.
  Shared::TAppWindowSettingsMapper FWindowSettings{this};
  // The program file's path, then the arguments of its command line.
  QStringList FArguments;
};

}  // namespace Lumetra::Runtime
