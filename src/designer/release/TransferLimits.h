// What one release request may take: the most bytes its answer may have and the longest the
// whole transfer may last, however steadily the bytes come. Silence has its own, shorter limit
// (TReleaseTransfer::TimeoutMs).
#pragma once

#include <QtGlobal>

namespace Lumetra::Designer {

struct TTransferLimits {
  qint64 MaxBytes = 0;
  int DeadlineMs = 0;
};

}  // namespace Lumetra::Designer
