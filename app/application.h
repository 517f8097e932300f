// Sets up the application object and runs its main loop.
#pragma once

int run_application(int argc, char* argv[]);
