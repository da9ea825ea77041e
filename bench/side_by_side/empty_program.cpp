// The floor of a C++ program's start: one that does next to nothing, with
// the C++ library loaded as every C++ program has it (a program that used
// none of it would be a C program: side_by_side measures that as well, as
// empty_c_program).
#include <string>

int main(int argc, char**) { return std::string(static_cast<std::size_t>(argc), 'x').size() > 1000; }
