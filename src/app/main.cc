// main.cc - kavel's entry point
int main() { return 0; }
