// horizon's main as a function the command-line fuzzer calls.
#define main HorizonMain
#include "host/main.cpp"
