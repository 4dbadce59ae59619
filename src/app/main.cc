// main.cc - kavel's entry point: no command-line arguments, the exit code is the run's result
#include "app/run.h"

int main() { return KavelMain(); }
