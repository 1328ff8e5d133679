// One process-wide service: the platform's own implementation unless a replacement has been
// put in place (tests do so; another platform's backend would too).
#pragma once

namespace Lumetra::Platform {

template <class TInterface, class TDefault>
class TServiceSlot {
 public:
  static TInterface& Current() {
    static TDefault own;
    return FReplacement ? *FReplacement : own;
  }
  // Puts `Service` in place (not owned); nullptr restores the platform's own.
  static void Replace(TInterface* Service) { FReplacement = Service; }

 private:
  static inline TInterface* FReplacement = nullptr;
};

}  // namespace Lumetra::Platform
