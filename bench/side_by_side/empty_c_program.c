/* The floor of any program's start: nothing but the C library. */
int main(void) { return 0; }
