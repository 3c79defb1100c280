// The smallest C++ program that prints one line: what merely starting a
// program costs, against which a whole scripted run of kestor is measured.
#include <cstdio>

int main() { std::puts("kestor"); }
