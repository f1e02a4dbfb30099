#pragma once

#include <core/Seam.h>

#include <functional>
#include <string>

namespace vcl {

// Hands a URL to the desktop, which opens it as the user has chosen (a page: in the user's
// browser); false when it could not. The real desktop, or a test's record.
using OpenUrl = std::function<bool(const std::string& url)>;
extern core::Seam<OpenUrl> openUrlSeam;

// Opens a file (a full path, UTF-8) the desktop's standard way.
// Fails with "Не удалось открыть в браузере файл %s" when the desktop could not.
void OpenInBrowser(const std::string& path);

} // namespace vcl
