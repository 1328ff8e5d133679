// The file dialog that asks for an app's start page, as the new-app dialog and the app options
// show it: HTML files only, an existing file, owned by the active window.
#pragma once

#include <QString>
#include <optional>

namespace Lumetra::Designer {

// The chosen file's full path; none when the dialog was cancelled.
std::optional<QString> ExecuteAppIndexOpenDialog();

}  // namespace Lumetra::Designer
