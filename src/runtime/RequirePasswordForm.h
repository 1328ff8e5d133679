// The password prompt of an app that has one: a single password box, checked after every key
// released in it. The right password closes the prompt with TModalResult::Ok; there is no button,
// and closing the window gives TModalResult::Cancel. A wrong password gives no feedback.
#pragma once

#include <QLineEdit>

#include "shared/Form.h"

namespace Lumetra::Runtime {

class TRequirePasswordForm : public Shared::TForm {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 308;
  static constexpr int ClientHeight = 71;

  // The caption is "[App Name]" until the caller sets the app's name.
  explicit TRequirePasswordForm(QWidget* Parent = nullptr);

  // The stored verifier of the app's password (a salted hash), empty at first.
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }

  QLineEdit* const PasswordEdit;

  // The "key" image of the password box, drawn at 16 and 32 pixels.
  static QIcon KeyIcon();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void PasswordEditKeyUp();

  QString FPassword;
};

}  // namespace Lumetra::Runtime
