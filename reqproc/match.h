// The quick tests of the index scan that let through every line whose
// name a requested name selects (the rule itself is in name_match.h).
#ifndef FENWA_REQPROC_MATCH_H_
#define FENWA_REQPROC_MATCH_H_

#include <string>
#include <string_view>
#include <vector>

#include "index_files.h"
#include "name_match.h"
#include "text.h"


// The quick tests of which an index line must pass one at least for
// |requested_name| to select its name: what every selected line begins
// with, and what every selected name ends with, as far as the literal
// characters of the pattern tell.  The scan skips lines that pass none, so
// whatever match_split selects must pass.  A test with zero masks, which
// lets every line through, stands for a pattern that can select any name.
std::vector<LineTest> line_tests(const CapitalName& requested_name);

#endif  // FENWA_REQPROC_MATCH_H_
