/*
 * Lists, reads and switches the style manager's visual styles, and paints previews of them. A
 * preview takes a style's palette and style sheet from the manager without making it the active
 * style. It builds an off-screen sample window of common controls, gives it that look and an
 * outlined style object, and renders it into an image, which DrawThemePreview then places in a
 * label. The system look has no preview, and a failed lookup raises TStylesUtilsError before
 * anything is painted.
 */
#include "shared/StylesUtils.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/styles/OutlinedStyle.h"
#include "platform/styles/StyleManager.h"

namespace Lumetra::Shared {

using Platform::TStyleManager;

namespace {

// The look of one style, taken from the manager without activating it.
struct TStyleLook {
  QPalette Palette;
  QString StyleSheet;
};

TStyleLook LookOf(const QString& ThemeName) {
  // The system look is refused before the lookup; the comparison is exact and case-sensitive, so
  // any other spelling goes on to GetStyle.
  if (ThemeName == TStyleManager::SystemStyleName())
    throw TStylesUtilsError(QStringLiteral("Not available \"Windows\" preview."));
  TStyleLook look;
  // GetStyle fills both fields without activating the style; false means no style has that name.
  if (!TStyleManager::GetStyle(ThemeName, look.Palette, look.StyleSheet))
    throw TStylesUtilsError(
        QStringLiteral("The visual style \"%1\" is not available.").arg(ThemeName));
  return look;
}

// A small window of the usual controls, its caption bar showing `Caption`.
std::unique_ptr<QWidget> SampleWindow(const QString& Caption) {
  // Each widget created below is added to a layout and so ends up owned by this window; destroying
  // the unique_ptr frees the whole sample.
  auto window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* caption = new QLabel(Caption);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  caption->setAutoFillBackground(true);
  // The highlight roles give the caption bar the style's selection colours, like a title bar.
  caption->setBackgroundRole(QPalette::Highlight);
  caption->setForegroundRole(QPalette::HighlightedText);
  caption->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(caption);

  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  auto* group = new QGroupBox(QStringLiteral("Options"));
  auto* groupLayout = new QVBoxLayout(group);
  auto* check = new QCheckBox(QStringLiteral("Check box"));
  check->setChecked(true);
  groupLayout->addWidget(check);
  auto* radio = new QRadioButton(QStringLiteral("Radio button"));
  radio->setChecked(true);
  groupLayout->addWidget(radio);
  // The group, the edit and the progress bar span both columns; the two buttons share the last
  // row.
  grid->addWidget(group, 0, 0, 1, 2);
  grid->addWidget(new QLineEdit(QStringLiteral("Edit")), 1, 0, 1, 2);
  auto* progress = new QProgressBar;
  progress->setValue(60);
  grid->addWidget(progress, 2, 0, 1, 2);
  auto* disabled = new QPushButton(QStringLiteral("Disabled"));
  disabled->setEnabled(false);
  grid->addWidget(disabled, 3, 0);
  auto* button = new QPushButton(QStringLiteral("Button"));
  button->setDefault(true);
  grid->addWidget(button, 3, 1);
  // Row 4 holds nothing and takes all extra height, keeping the controls at the top.
  grid->setRowStretch(4, 1);
  layout->addWidget(body, 1);
  return window;
}

}  // namespace

QString TStylesUtils::GetActiveTheme() { return TStyleManager::ActiveStyleName(); }

void TStylesUtils::GetAvailables(QStringList& ThemesList, bool Sorted) {
  ThemesList.clear();
  // The system look's name comes first, ahead of the manager's names in their own order.
  ThemesList << TStyleManager::SystemStyleName() << TStyleManager::StyleNames();
  if (Sorted)
    std::stable_sort(ThemesList.begin(), ThemesList.end(), [](const QString& A, const QString& B) {
      return A.compare(B, Qt::CaseInsensitive) < 0;
    });
}

void TStylesUtils::TrySetStyle(const QString& ThemeName, bool ShowError) {
  TStyleManager::TrySetStyle(ThemeName, ShowError);
}

QImage TStylesUtils::ThemePreview(const QString& ThemeName, const QSize& Size) {
  const TStyleLook look = LookOf(ThemeName);
  // expandedTo turns a negative size into 0; a zero-area image is null and is returned unpainted,
  // as for a label with an empty contents area.
  QImage image(Size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  // Filling with the style's window colour covers any area the sample does not paint.
  image.fill(look.Palette.color(QPalette::Window));

  // The sample is drawn in the style's own look whatever look is in use: its own style object
  // for every control, its palette and style sheet.
  const std::unique_ptr<QStyle> style = std::make_unique<Platform::TOutlinedStyle>();
  // Declared after `style`, so it is destroyed first, while the style object it uses still exists.
  const std::unique_ptr<QWidget> window = SampleWindow(ThemeName);
  // WA_DontShowOnScreen lets show() polish and lay out the widgets without a window appearing.
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->setPalette(look.Palette);
  if (!look.StyleSheet.isEmpty()) window->setStyleSheet(look.StyleSheet);
  if (style) {
    window->setStyle(style.get());
    // setStyle does not reach existing children, so each one is given the style itself.
    for (QWidget* child : window->findChildren<QWidget*>()) child->setStyle(style.get());
  }
  // Sized before show, so the layout is built for the image's size.
  window->resize(Size);
  window->show();
  window->render(&image);
  window->hide();
  return image;
}

void TStylesUtils::DrawThemePreview(const QString& ThemeName, QLabel& TargetImage) {
  // contentsRect leaves out the label's frame and margins, so the picture fills the area inside
  // them.
  const QImage image = ThemePreview(ThemeName, TargetImage.contentsRect().size());
  TargetImage.setPixmap(QPixmap::fromImage(image));
}

}  // namespace Lumetra::Shared
