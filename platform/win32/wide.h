// Text at the Win32 API: the program speaks UTF-8, Windows' wide functions UTF-16. The narrow
// ("A") functions read the ANSI code page, so every call that takes text goes through these.
#pragma once

#include <string>

namespace orv::platform::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16, size_t count);

// The system's message for a Win32 error code, in UTF-8, without the trailing line break
// ("error 1234" when the system has none).
std::string ErrorText(unsigned long code);

}  // namespace orv::platform::win32
