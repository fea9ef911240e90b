#include "cli/main_flow.hpp"

namespace vesk::cli {

int run_main(int, char**) { return 0; }

}  // namespace vesk::cli
