// The program that makes the test programs' precompiled header (tests/CMakeLists.txt):
// built with their flags, it does nothing itself.
int main() { return 0; }
