// The error that replacing an executable's main icon raises, carrying the step that failed.
#pragma once

#include "shared/MessageError.h"

namespace Lumetra::Shared {

// The messages of the icon replacement, one per step.
namespace ExeIconMessage {
inline constexpr char NotSupported[] = "Only supported on Windows NT and above";
inline constexpr char TooLarge[] = "Icon file is too large";
inline constexpr char Invalid[] = "Icon file is invalid";
inline constexpr char BeginUpdateFailed[] = "BeginUpdateResource failed (1)";
inline constexpr char LoadLibraryFailed[] = "LoadLibraryEx failed (1)";
inline constexpr char FindResourceFailed[] = "FindResource failed (1)";
inline constexpr char LoadResourceFailed[] = "LoadResource failed (1)";
inline constexpr char LockResourceFailed[] = "LockResource failed (1)";
inline constexpr char GroupLanguageFailed[] = "GetResourceLanguage failed (1)";
inline constexpr char DeleteGroupFailed[] = "UpdateResource failed (1)";
inline constexpr char IconLanguageFailed[] = "GetResourceLanguage failed (2)";
inline constexpr char DeleteIconFailed[] = "UpdateResource failed (2)";
inline constexpr char WriteIconFailed[] = "UpdateResource failed (3)";
inline constexpr char WriteGroupFailed[] = "UpdateResource failed (4)";
inline constexpr char EndUpdateFailed[] = "EndUpdateResource failed";
}  // namespace ExeIconMessage

class TExeIconError : public TMessageError {
 public:
  using TMessageError::TMessageError;
};

}  // namespace Lumetra::Shared
