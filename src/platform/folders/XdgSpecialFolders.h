// Special folders as the XDG base directory and user directory conventions define them.
#pragma once

#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Platform {

class TXdgSpecialFolders final : public ISpecialFolders {
 public:
  QString Path(TSpecialFolder folder) const override;
};

}  // namespace Lumetra::Platform
