// The yardstick for whole-process timings: a C++ program that does nothing,
// linked statically, so what it costs is the kernel's exec, exit and page
// faults and nothing of the program's own.
int main() { return 0; }
