/*
 * Converts text between UTF-8 and UTF-16 for the Win32 wide functions, and turns system error
 * codes into UTF-8 messages. Each conversion first asks the system for the output length, then
 * converts into a string of exactly that size. Empty input or a failed length query gives an empty
 * string.
 */
#include "platform/win32/wide.h"

#include <windows.h>

namespace orv::platform::win32 {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    // With a null output buffer the call only returns the length needed. Passing the size
    // explicitly means no terminating null is counted.
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        count);
    return wide;
}

std::string Narrow(const wchar_t* utf16, size_t count) {
    if (count == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16, static_cast<int>(count), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, static_cast<int>(count), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

std::string Narrow(const std::wstring& utf16) { return Narrow(utf16.data(), utf16.size()); }

std::string ErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `text`, which is why LocalFree must
    // follow.
    std::string message = length > 0 && text ? Narrow(text, length) : std::string();
    if (text) LocalFree(text);
    // For example, "The system cannot find the file specified.\r\n" ends as "...specified".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace orv::platform::win32
