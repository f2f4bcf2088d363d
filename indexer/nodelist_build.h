// kltidx2's part of the nodelist: it finds the sysop's newest nodelist by
// the Nodelist line of FENWA.SET and compiles it into NODES.KLT beside the
// index, where the request processor looks its callers up.
#ifndef FENWA_INDEXER_NODELIST_BUILD_H_
#define FENWA_INDEXER_NODELIST_BUILD_H_

#include <string>
#include <vector>

#include "list_checks.h"
#include "sources_record.h"

// The newest regular file that |pattern| takes ("*" and "?" in its file
// name, compared without regard to letter case): the latest modification
// time, and of files changed in the same second the greatest name, so
// that NODELIST.003 of a new year is taken over NODELIST.365 of the old.
// False when it takes none.
bool newest_nodelist(const std::string& pattern, std::string* path);

// The directory |pattern| searches, "." for a bare name.
std::string nodelist_directory(const std::string& pattern);

// Compiles the nodelist that |pattern| names into NODES.KLT in |base_dir|,
// names every line it leaves out, and records what it read in |sources|
// (the directory, so that a new day's list shows, and the file).  Without
// a nodelist NODES.KLT stays as it was, with a warning.  False, with a
// fatal message, only when NODES.KLT cannot be written.
bool build_nodelist_lookup(Console& out, const std::string& pattern, const std::string& base_dir,
                           SourcesRecord* sources);

// --check: the warnings a build would give about the nodelist, with
// nothing written.
void check_nodelist(Console& out, const std::string& pattern);

#endif  // FENWA_INDEXER_NODELIST_BUILD_H_
