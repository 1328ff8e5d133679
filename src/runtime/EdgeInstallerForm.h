// The small busy window shown while the browser engine's installer runs: a coloured square
// with an activity indicator, without border or caption, that cannot be closed.
#pragma once

#include "shared/ActivityIndicator.h"
#include "shared/Colors.h"
#include "shared/Form.h"

namespace Lumetra::Runtime {

class TEdgeInstallerForm : public Shared::TForm {
  Q_OBJECT

 public:
  static constexpr int ClientSize = 80;
  static constexpr int CornerEllipse = 4;

  explicit TEdgeInstallerForm(QWidget* Parent = nullptr);

  // The form's colour as the app settings store it (clHotLight at first).
  Shared::TColor Color() const { return FColor; }
  void SetColor(Shared::TColor Value);
  // As stored: 0 black, 1 white; 0 moving dots, 1 rotating sector, 2 sector ring. Another
  // number gives white, or moving dots.
  int IndicatorColor() const { return static_cast<int>(ActivityIndicator->IndicatorColor()); }
  void SetIndicatorColor(int Value);
  int IndicatorType() const { return static_cast<int>(ActivityIndicator->IndicatorType()); }
  void SetIndicatorType(int Value);

  Shared::TActivityIndicator* const ActivityIndicator;

 protected:
  void FormCloseQuery(bool& CanClose) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FormCreate();
  void SetRoundedRegion();

  Shared::TColor FColor = Shared::clHotLight;
};

}  // namespace Lumetra::Runtime
