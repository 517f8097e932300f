// Starts Quorbit.
#include "app/application.h"

int main(int argc, char* argv[]) { return run_application(argc, argv); }
