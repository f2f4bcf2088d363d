/*
 * Runs kltset2 without the menu. run_field_command checks the arguments of --show or --set, finds
 * the path of FENWA.CNF through WQ, then either prints every field or applies the assignments and
 * writes the file. Both commands start from load, which takes revision 9 as it is, takes revision
 * 8 with a note, and uses a new configuration for any other result. Every failure goes through
 * fail, which prints the problem after the program's name and returns kExitFatal.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>

#include "base_dir.h"
#include "config.h"
#include "editor.h"
#include "fields.h"

namespace {

// Returns kExitFatal so that any caller can write "return fail(...)".
int fail(const std::string& problem) {
  std::fprintf(stderr, "kltset2: %s\n", problem.c_str());
  return kExitFatal;
}

void note(const std::string& text) { std::fprintf(stderr, "kltset2: %s\n", text.c_str()); }

// The path of FENWA.CNF, or the problem with WQ.
bool config_path(std::string* path, std::string* problem) {
  std::string base_dir;
  if (!lookup_base_dir(&base_dir)) {
    *problem = "WQ is not set: it names the base directory that holds FENWA.CNF";
    return false;
  }
  *path = shared_file_path(base_dir, kConfigFileName);
  // The limit given for WQ is kMaxSharedPath, less one, less the length of the file name.
  if (path->size() > kMaxSharedPath) {
    *problem = "WQ is too long: at most " +
               std::to_string(kMaxSharedPath - 1 - std::strlen(kConfigFileName)) + " characters";
    return false;
  }
  return true;
}

// The configuration as the menu starts with it, and a note on standard
// error when that is not the file as it is.
ConfigRecord load(const std::string& path) {
  ConfigRecord record;
  switch (read_config(path, true, &record)) {
    case ConfigReadResult::kRevision9:
      break;
    case ConfigReadResult::kRevision8:
      note(path + " has the older revision 8: shown converted (the secured limits take the "
                  "ordinary ones); a change writes revision 9");
      break;
    default:
      note(path + " not found or unusable: these are the values of a new configuration");
      // Any other read result, even one added later, gives a new configuration, so a partly read
      // record is never shown or written.
      record = new_configuration();
      break;
  }
  return record;
}

int show(const std::string& path) {
  const std::string lines = show_fields(load(path));
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  // The exit code depends on fflush, so output that could not be written is reported and does not
  // count as done.
  return std::fflush(stdout) == 0 ? kExitSaved : fail("could not write the output");
}

int set(const std::string& path, const std::vector<std::string>& assignments) {
  ConfigRecord record = load(path);
  const std::string problem = apply_assignments(assignments, &record);
  // The record is only a local copy, and this returns before write_config, so the file is not
  // touched.
  if (!problem.empty()) return fail(problem + "; " + path + " left as it was");
  switch (write_config(path, record)) {
    case ConfigWriteResult::kWritten:
      return kExitSaved;
    case ConfigWriteResult::kCannotCreate:
      return fail("could not create " + path + ".new; " + path + " left as it was");
    case ConfigWriteResult::kWriteFailed:
      break;
  }
  return fail("could not write " + path + "; it is left as it was");
}

}  // namespace

bool is_field_command(int argc, char** argv) {
  // argc is checked first, so argv[1] is read only when it exists.
  return argc >= 2 && (std::strcmp(argv[1], "--show") == 0 || std::strcmp(argv[1], "--set") == 0);
}

int run_field_command(const std::vector<std::string>& args) {
  // Needs a non-empty args whose first element is the command word, as is_field_command found it.
  const bool showing = args[0] == "--show";
  if (showing && args.size() != 1) return fail("--show takes no further argument");
  if (!showing && args.size() < 2) return fail("--set needs at least one NAME=VALUE");
  std::string path, problem;
  if (!config_path(&path, &problem)) return fail(problem);
  if (showing) return show(path);
  // The command word is dropped; only the NAME=VALUE arguments go on.
  return set(path, std::vector<std::string>(args.begin() + 1, args.end()));
}
