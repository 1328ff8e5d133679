// Proof that a second-window start comes from a running, unlocked instance of the same app.
//
// An instance whose password has been accepted (or that needs none) opens a local server in
// the user's runtime folder and puts a random token and the server's path into its own
// environment; the processes it starts (its second windows) inherit both. A second-window
// start takes them out of its environment, connects, checks that the server runs as the same
// user, sends the app's ID and the token and accepts only the answer "yes". A command line
// alone proves nothing: without the token, or with a wrong one, the password is asked.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace Lumetra::Runtime {

class TSecondWindowVerifier : public QObject {
  Q_OBJECT

 public:
  // The environment variables that carry the server's path and the token to the processes
  // the instance starts.
  static constexpr const char* ServerVariable = "LUMETRA_INSTANCE_SERVER";
  static constexpr const char* TokenVariable = "LUMETRA_INSTANCE_TOKEN";
  // How long a start waits for each step of the check, in milliseconds.
  static constexpr int WaitMs = 3000;

  explicit TSecondWindowVerifier(QObject* Parent = nullptr);
  ~TSecondWindowVerifier() override;

  // Opens the server of the unlocked instance of `AppID` and puts its path and a new token
  // into this process's environment. False when the server cannot be opened (the variables
  // are then removed: later windows ask for the password).
  bool Start(const QString& AppID);
  bool IsListening() const;
  QString ServerPath() const;

  // For a second-window start of `AppID`: takes the server path and the token out of the
  // environment (so nothing this process starts sees them) and asks that server. True only
  // when the server runs as the same user and answers "yes".
  static bool VerifyStart(const QString& AppID);

 private:
  void HandleConnection(QLocalSocket* Socket);

  QLocalServer* FServer = nullptr;
  QString FAppID;
  QByteArray FToken;  // hexadecimal text
};

}  // namespace Lumetra::Runtime
