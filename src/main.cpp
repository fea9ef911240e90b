/*
 * Passes the command line on and returns the result as exit status.
 */
#include "cli/main_flow.hpp"

int main(int argc, char** argv) { return vesk::cli::run_main(argc, argv); }
