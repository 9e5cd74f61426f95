#pragma once
// UTF-16 at the Windows API, UTF-8 everywhere else. Windows names need not be
// valid UTF-16 (a lone surrogate is a legal character of a file name or an
// environment value), so the conversion is WTF-8: a lone surrogate becomes the
// three bytes its code point would take, and comes back unchanged. Valid text
// converts exactly as UTF-8. Pure code, so it is tested on every target (where
// wchar_t is wider, each element still holds one UTF-16 unit).

#include <string>
#include <string_view>

namespace tarvox::platform {

std::wstring to_utf16(std::string_view wtf8);
std::string to_wtf8(std::wstring_view utf16);

}  // namespace tarvox::platform
