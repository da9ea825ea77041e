// Text between the program's strings (the ANSI code page, UTF-8 by the
// executable's manifest) and Windows' wide strings.
#pragma once

#include <string>

namespace host::windows {

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace host::windows
