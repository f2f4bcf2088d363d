/*
 * Finds the newest file that a nodelist pattern matches, reads it, and writes its encoded entries
 * to the nodes file in the base directory through a ReplacingFile that takes effect only on
 * commit. check_nodelist() runs the same search and read and writes nothing. A missing or
 * unreadable nodelist only gives a warning and leaves the nodes file as it was.
 */
#include "nodelist_build.h"

#include <cstdio>

#include "base_dir.h"
#include "directory.h"
#include "index_writer.h"
#include "name_match.h"
#include "nodelist.h"
#include "platform.h"
#include "process.h"
#include "regular_file.h"
#include "replacing_file.h"
#include "text.h"

namespace {

std::size_t name_start(const std::string& pattern) {
  const std::size_t last = pattern.find_last_of(std::string("/") + platform::kPathSeparator);
  // The position just after the last "/" or system separator: 3 for "NL/NODELIST.*", 0 for a bare
  // name.
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

std::string nodelist_directory(const std::string& pattern) {
  const std::size_t start = name_start(pattern);
  if (start == 0) return ".";
  // A pattern that starts at the root keeps "/" rather than becoming empty; otherwise the trailing
  // separator goes, so "NL/NODELIST.*" gives "NL".
  return start == 1 ? pattern.substr(0, 1) : pattern.substr(0, start - 1);
}

bool newest_nodelist(const std::string& pattern, std::string* path) {
  const std::size_t start = name_start(pattern);
  const std::string name_pattern = pattern.substr(start);
  const std::string prefix = pattern.substr(0, start);
  platform::DirectorySearch search(start == 0 ? "." : pattern.substr(0, start));
  platform::DirectoryEntry entry, newest;
  bool found = false;
  while (search.next(&entry)) {
    if (!match_name(entry.Name, name_pattern)) continue;
    // An older file, or one from the same second with a smaller name, loses; so NODELIST.365 and
    // NODELIST.003 saved in the same second give NODELIST.365.
    if (found && (entry.ModifiedTime < newest.ModifiedTime ||
                  (entry.ModifiedTime == newest.ModifiedTime && entry.Name < newest.Name)))
      continue;
    newest = entry;
    found = true;
  }
  // The path keeps the pattern's own prefix, so it is relative or absolute as the pattern is.
  if (found) *path = prefix + newest.Name;
  return found;
}

namespace {

// Reads the nodelist at |path| and warns of every line it leaves out;
// false, with a warning, when it cannot be read.
bool read_nodelist_file(Console& out, const std::string& path, std::vector<NodeEntry>* entries) {
  std::FILE* f = platform::open_regular_file(path, platform::Links::kFollow);
  std::vector<NodelistProblem> problems;
  // read_nodelist runs only when the file opened, and the file is closed either way.
  const bool read = f && read_nodelist(f, entries, &problems);
  if (f) std::fclose(f);
  if (!read) {
    out.warning(path, std::string("cannot be read; ") + kNodesFileName + " stays as it was");
    return false;
  }
  for (const NodelistProblem& problem : problems)
    out.warning(path, problem.Line, problem.Text + "; the line is left out");
  return true;
}

void warn_of_no_nodelist(Console& out, const std::string& pattern) {
  out.warning(pattern, std::string("no file is named so; ") + kNodesFileName + " stays as it was");
}

}  // namespace

void check_nodelist(Console& out, const std::string& pattern) {
  std::string path;
  std::vector<NodeEntry> entries;
  // --check only wants the warnings, so the entries read are dropped.
  if (!newest_nodelist(pattern, &path))
    warn_of_no_nodelist(out, pattern);
  else
    read_nodelist_file(out, path, &entries);
}

bool build_nodelist_lookup(Console& out, const std::string& pattern, const std::string& base_dir,
                           SourcesRecord* sources) {
  // Recorded before the search, so a directory that no file matches yet is still watched.
  sources->add_status(nodelist_directory(pattern));
  std::string path;
  if (!newest_nodelist(pattern, &path)) {
    warn_of_no_nodelist(out, pattern);
    // A missing nodelist is not fatal: the build goes on with the old nodes file.
    return true;
  }
  sources->add_status(path);
  std::vector<NodeEntry> entries;
  // An unreadable nodelist, already warned of, is likewise not fatal.
  if (!read_nodelist_file(out, path, &entries)) return true;
  const std::string lookup = shared_file_path(base_dir, kNodesFileName);
  platform::ReplacingFile file;
  std::string error;
  if (create_replacing_file(lookup, &file, &error)) {
    file.write(encode_nodes(entries, absolute_path(path)));
    // Nothing replaces the nodes file until commit() succeeds; on failure its error goes to the
    // fatal message below.
    if (file.commit()) {
      out.info(format("Nodelist %s: %zu entries in %s.\n", printable(path).c_str(),
                      entries.size(), printable(lookup).c_str()));
      return true;
    }
    error = file.error();
  }
  out.problem(format("*** FATAL ***: Could not write an index-file: %s: %s\n\n",
                     printable(lookup).c_str(), error.c_str()));
  return false;
}
