// The configuration editor kltset2.  It takes no arguments; any given are
// ignored.
#include "editor.h"

int main() { return run_config_editor(); }
