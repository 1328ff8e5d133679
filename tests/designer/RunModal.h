// Runs a form modally in a test: `During` acts on it once the run has started. A run that does
// not end within a minute is a failure and is ended, so that a fault does not hold the test
// forever.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "shared/Form.h"

namespace Lumetra::Designer::Tests {

inline Shared::TModalResult RunModal(Shared::TForm& Form, const std::function<void()>& During) {
  QTimer::singleShot(0, &Form, During);
  QTimer::singleShot(60000, &Form, [&Form] {
    ADD_FAILURE() << "the dialog is still open";
    Form.hide();
  });
  return Form.ShowModal();
}

}  // namespace Lumetra::Designer::Tests
