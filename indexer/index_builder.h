// The index builder: turns the operator's directory lists and alias list
// into the name index, the directory index and the file lists in the base
// directory, and puts them in place of the previous ones together.
#ifndef FENWA_INDEXER_INDEX_BUILDER_H_
#define FENWA_INDEXER_INDEX_BUILDER_H_

#include <string>
#include <string_view>

// Exit codes of kltidx2.
constexpr int kExitDone = 0;
constexpr int kExitCheckFound = 1;  // --check: there is something to mend
constexpr int kExitListFile = 20;   // a list file cannot be opened or read, or FENWA.SET used
constexpr int kExitArguments = 50;  // not three lists, or --check with --if-changed
constexpr int kExitIndexFile = 100; // the index files or lists cannot be made or written

// Runs one pass from the banner to the end; returns the exit code.
int run_index_builder(int argc, char** argv);

// The magic name and the target of an alias line: the text before the
// first blank, and the text behind the run of blanks that follows it.
// False when the line has no blank and so no target.
bool split_alias_line(std::string_view line, std::string_view* name, std::string_view* target);

#endif  // FENWA_INDEXER_INDEX_BUILDER_H_
