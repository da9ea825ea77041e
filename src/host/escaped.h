// Text from outside (an option, a file name, a script) made fit for one line
// of an error message on a terminal.
#pragma once

#include <string>

namespace host {

// `text` with every byte a terminal would act on written out: line feed,
// carriage return and tab as \n, \r and \t, the other control characters
// (C0, DEL, C1) and bytes that are no UTF-8 as \xHH. UTF-8 characters stay
// as they are; text with nothing to escape comes back unchanged.
std::string Escaped(const std::string& text);

}  // namespace host
