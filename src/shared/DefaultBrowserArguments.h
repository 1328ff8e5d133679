// The browser arguments a compiled app starts its browser with unless its author chose others.
// The designer, the compiler and the runtime host share this one text.
#pragma once

#include <QLatin1String>

namespace Lumetra::Shared {

inline constexpr QLatin1String DefaultBrowserArguments{
    "--disable-logging --disable-web-security --disable-features=RendererCodeIntegrity "
    "--enable-features=msSpeechRecognition --autoplay-policy=no-user-gesture-required"};

}  // namespace Lumetra::Shared
