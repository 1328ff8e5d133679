/*
 * Sends every special-folder lookup through a slot that uses the XDG folders by default, which
 * tests can replace.
 */
#include "platform/folders/SpecialFolders.h"

#include "platform/ServiceSlot.h"
#include "platform/folders/XdgSpecialFolders.h"

namespace Lumetra::Platform {

using SpecialFoldersSlot = TServiceSlot<ISpecialFolders, TXdgSpecialFolders>;

ISpecialFolders& SpecialFolders() { return SpecialFoldersSlot::Current(); }

void SetSpecialFolders(ISpecialFolders* folders) { SpecialFoldersSlot::Replace(folders); }

}  // namespace Lumetra::Platform
