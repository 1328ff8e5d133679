// For targets whose reader works on widgets: the application object is a QApplication (on the
// offscreen platform unless another is set) in place of the plain one FuzzSupport makes.
#pragma once

#include "FuzzSupport.h"

namespace Lumetra::Fuzz {

// Makes the QApplication, then does what Initialize does.
int InitializeWidgets(TSeedWriter Writer);

}  // namespace Lumetra::Fuzz

// LUMETRA_FUZZ_SEEDS for a target that needs widgets.
#define LUMETRA_FUZZ_WIDGET_SEEDS(Writer)              \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    return ::Lumetra::Fuzz::InitializeWidgets(Writer); \
  }
