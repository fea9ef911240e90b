#pragma once

namespace vesk::cli {

// Runs the whole program on the given arguments and returns the exit status.
int run_main(int argc, char** argv);

}  // namespace vesk::cli
