#include <cstdlib>

#include "index_builder.h"

int main(int argc, char** argv) { std::exit(run_index_builder(argc, argv)); }
