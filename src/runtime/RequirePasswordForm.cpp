/*
 * Shows a fixed-size password dialog whose only input is a masked line edit with a painted key
 * icon. Each non-repeated key release in the edit is checked against the stored verifier, and a
 * match ends the modal loop with Ok.
 */
#include "runtime/RequirePasswordForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "shared/PasswordVerifier.h"

namespace Lumetra::Runtime {

namespace {

QPixmap DrawKey(int Edge) {
  QPixmap pixmap(Edge, Edge);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The key is designed on a 16-unit grid and scaled to Edge: at 32 pixels, the bow's centre (4.5,
  // 8) lands on (9, 16).
  painter.scale(Edge / 16.0, Edge / 16.0);
  const QColor gold(0xC8, 0x96, 0x1E);
  QPen outline(gold.darker(160), 0.8);
  painter.setPen(outline);
  painter.setBrush(gold);
  // The bow, a ring with a hole, and the blade with two teeth.
  QPainterPath key;
  key.addEllipse(QPointF(4.5, 8), 3.5, 3.5);
  key.addRect(QRectF(7.5, 7, 7.5, 2));
  key.addRect(QRectF(11.5, 9, 1.5, 2.5));
  key.addRect(QRectF(13.5, 9, 1.5, 2));
  // The ring and the three rectangles are merged first, so the hole below is cut from a single
  // outline around their union.
  key = key.simplified();
  QPainterPath hole;
  hole.addEllipse(QPointF(3.6, 8), 1.2, 1.2);
  painter.drawPath(key.subtracted(hole));
  return pixmap;
}

}  // namespace

QIcon TRequirePasswordForm::KeyIcon() {
  QIcon icon;
  // Both sizes are added so the icon has its own image at 16 and at 32 pixels.
  icon.addPixmap(DrawKey(16));
  icon.addPixmap(DrawKey(32));
  return icon;
}

TRequirePasswordForm::TRequirePasswordForm(QWidget* Parent)
    : TForm(Parent,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      PasswordEdit(new QLineEdit(this)) {
  setObjectName(QStringLiteral("RequirePasswordForm"));
  setWindowTitle(QStringLiteral("[App Name]"));
  setFixedSize(ClientWidth, ClientHeight);
  SetPosition(Shared::TFormStartPosition::MainFormCenter);

  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setGeometry(24, 24, 257, 21);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  QAction* key = PasswordEdit->addAction(KeyIcon(), QLineEdit::LeadingPosition);
  key->setObjectName(QStringLiteral("key"));
  // The form watches the edit's raw key events itself so that it sees releases.
  PasswordEdit->installEventFilter(this);
  PasswordEdit->setFocus();

  FormCreate();
}

void TRequirePasswordForm::FormCreate() { FPassword.clear(); }

bool TRequirePasswordForm::eventFilter(QObject* Watched, QEvent* Event) {
  // A held key repeats as pairs of presses and releases; only its final release counts.
  if (Watched == PasswordEdit && Event->type() == QEvent::KeyRelease &&
      !static_cast<QKeyEvent*>(Event)->isAutoRepeat())
    PasswordEditKeyUp();
  return TForm::eventFilter(Watched, Event);
}

void TRequirePasswordForm::PasswordEditKeyUp() {
  // Typing the last right character completes the match on its release; a mismatch does nothing.
  if (Shared::TPasswordVerifier::Verify(FPassword, PasswordEdit->text()))
    SetModalResult(Shared::TModalResult::Ok);
}

}  // namespace Lumetra::Runtime
