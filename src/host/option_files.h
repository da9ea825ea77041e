// Files the runner itself reads and writes for its options: inputs (a key
// script, the initial display memory) and outputs (the trace, the dump, the
// pictures). Each is opened before the program runs, so that a path that
// cannot be used is found before anything happens.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

// The bytes of the file `path` given to `option`: a regular file of at most
// `limit` bytes. A directory, a FIFO or a device is refused without waiting
// on it. Throws std::runtime_error with one line, "OPTION PATH: why";
// `limitText` ends the line for a file that is too long ("a key script may
// have").
std::string ReadRegularFile(const std::string& option, const std::string& path, std::size_t limit,
                            const std::string& limitText);

// `path`, given to `option`, opened (created or emptied) for writing; throws
// std::runtime_error with one line, "OPTION PATH: why", when it cannot be.
// A FIFO is taken only when something reads it already: the open never
// waits.
FILE* OpenOutputFile(const std::string& option, const std::string& path);

}  // namespace host
