// The floor of a process's start: a C++ program that does nothing.
int main() { return 0; }
