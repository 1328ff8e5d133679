/*
 * A frameless splash pop-up of fixed square size, with a busy cursor, an animated white activity
 * indicator and a window colour taken from a stored colour value. The constructor sets the palette
 * through SetColor and then gives the window its rounded shape through FormCreate. Each resize
 * re-applies that shape. Requests to close are refused.
 */
#include "runtime/EdgeInstallerForm.h"

#include <QPainterPath>
#include <QRegion>

namespace Lumetra::Runtime {

// A pop-up without frame or task-bar entry; the window system may give it a shadow.
TEdgeInstallerForm::TEdgeInstallerForm(QWidget* Parent)
    : TForm(Parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      ActivityIndicator(new Shared::TActivityIndicator(this)) {
  setObjectName(QStringLiteral("EdgeInstallerForm"));
  setWindowTitle(QStringLiteral("EdgeInstallerForm"));
  setFixedSize(ClientSize, ClientSize);
  setCursor(Qt::BusyCursor);
  setAutoFillBackground(true);
  SetPosition(Shared::TFormStartPosition::MainFormCenter);

  ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
  ActivityIndicator->move(9, 8);
  ActivityIndicator->setCursor(Qt::BusyCursor);
  ActivityIndicator->SetIndicatorColor(Shared::TActivityIndicatorColor::White);
  ActivityIndicator->SetIndicatorSize(Shared::TActivityIndicatorSize::XLarge);
  ActivityIndicator->SetAnimate(true);

  SetColor(Shared::clHotLight);
  FormCreate();
}

void TEdgeInstallerForm::FormCreate() { SetRoundedRegion(); }

void TEdgeInstallerForm::SetColor(Shared::TColor Value) {
  FColor = Value;
  // With auto-filled background set above, the palette's Window colour is what paints the form.
  QPalette colours = palette();
  const QColor colour = Shared::ColorToQColor(Value);
  // A colour that maps to no valid QColor falls back to the default palette's window colour.
  colours.setColor(QPalette::Window,
                   colour.isValid() ? colour : QPalette().color(QPalette::Window));
  setPalette(colours);
}

void TEdgeInstallerForm::SetIndicatorColor(int Value) { ActivityIndicator->SetStoredColor(Value); }

void TEdgeInstallerForm::SetIndicatorType(int Value) { ActivityIndicator->SetStoredType(Value); }

// The window goes away only with the process.
void TEdgeInstallerForm::FormCloseQuery(bool& CanClose) { CanClose = false; }

void TEdgeInstallerForm::resizeEvent(QResizeEvent* Event) {
  // The base handling runs first, then the shape is rebuilt from the new width and height.
  TForm::resizeEvent(Event);
  SetRoundedRegion();
}

// The window's shape: a rectangle one pixel larger than the form with small rounded corners.
void TEdgeInstallerForm::SetRoundedRegion() {
  QPainterPath path;
  // Both corner radii are half of CornerEllipse.
  path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), CornerEllipse / 2.0,
                      CornerEllipse / 2.0);
  const QRegion region(path.toFillPolygon().toPolygon());
  // An empty region (a zero-sized form) leaves the window unmasked.
  if (region.isEmpty()) {
    clearMask();
  } else {
    setMask(region);
  }
}

}  // namespace Lumetra::Runtime
