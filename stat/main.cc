// fenwastat: what was requested, by whom and how much, from the request
// store that the request processor fills.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base_dir.h"
#include "caller_facts.h"
#include "caller_rules.h"
#include "config.h"
#include "fido_address.h"
#include "html_page.h"
#include "options.h"
#include "replacing_file.h"
#include "report.h"
#include "request_store.h"
#include "store_reader.h"
#include "tables.h"
#include "text.h"
#include "text_output.h"
#include "version.h"

namespace {

// Prints the problem after the program's name on stderr and hands back code, so a caller can
// return fail(...) directly.
int fail(int code, const std::string& problem) {
  std::fprintf(stderr, "fenwastat: %s\n", problem.c_str());
  return code;
}

// False on a short write or a failed flush. Flushing here lets a write error end in kExitFailed
// rather than go unreported when the program exits.
bool write_out(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// The page is completed under a temporary name beside FILE and renamed
// over it: a reader finds the whole new page or the old one.
int write_page(const std::string& path, const std::string& page) {
  platform::ReplacingFile file;
  if (!file.create(path)) return fail(kExitFailed, "cannot write " + path + ": " + file.error());
  file.write(page);
  if (!file.commit()) return fail(kExitFailed, "cannot write " + path + ": " + file.error());
  return kExitDone;
}

// The node's main address, as FENWA.CNF gives it; empty when it cannot be
// read (the report does not need it).
std::string node_address(const std::string& base_dir) {
  ConfigRecord config;
  const ConfigReadResult read =
      read_config(shared_file_path(base_dir, kConfigFileName), true, &config);
  // Only revisions 9 and 8 are read. Any other result yields empty, and heading then says the node
  // is unknown.
  if (read != ConfigReadResult::kRevision9 && read != ConfigReadResult::kRevision8) return "";
  return address_text(config.OwnAddress);
}

// "2026-12-17 15:04 UTC"
std::string moment_text(std::int64_t now) {
  // in_day counts seconds since midnight UTC. Because day_of rounds down, it stays non-negative
  // even before 1970. For 54240, 54240/3600 = 15 and 54240/60 % 60 = 4, giving " 15:04 UTC".
  const std::int64_t in_day = now - day_of(now) * kSecondsPerDay;
  char clock[16];
  std::snprintf(clock, sizeof clock, " %02d:%02d UTC", static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60));
  return day_text(day_of(now)) + clock;
}

std::string heading(const Report& report, const StatOptions& options, const std::string& node,
                    std::int64_t now) {
  // Builds two lines joined by a newline: span and callers, then node and time. html_page makes a
  // paragraph of each. The mask goes through printable because it is the user's own text.
  return "Requests " + span_text(report) + ", " +
         (options.caller_mask.empty() ? std::string("all callers")
                                      : "callers " + printable(options.caller_mask)) +
         "\n" + (node.empty() ? std::string("Node unknown (no FENWA.CNF)") : "Node " + node) +
         ", reported " + moment_text(now);
}

int run(const StatOptions& options) {
  ReportQuery query;
  // now is read once and used for both the query and the heading, so the report's span and its
  // "reported" time agree.
  query.now = static_cast<std::int64_t>(std::time(nullptr));
  query.days = options.days;
  query.names_only = options.names_only;
  if (!options.caller_mask.empty()) {
    AddressMask mask;
    // The mask is checked before WQ or the store is looked at, so a bad mask is always a usage
    // error.
    if (!parse_address_mask(options.caller_mask, &mask))
      return fail(kExitUsage, "--caller takes a mask zone:net/node.point, each part a number or "
                              "*, or * alone; not \"" + printable(options.caller_mask) + "\"");
    // An address that does not parse is never taken by the mask.
    query.caller = [mask](const std::string& text) {
      FidoAddress address;
      return parse_fido_address(text, &address) && mask_takes(mask, address);
    };
  }
  std::string base_dir;
  if (!lookup_base_dir(&base_dir))
    return fail(kExitUsage, "WQ is not set: it names the base directory that holds the store");
  const std::string path = shared_file_path(base_dir, kRequestStoreFileName);

  Report report;
  std::string error;
  switch (read_report(path, query, &report, &error)) {
    case StoreReadResult::kRead:
      break;
    case StoreReadResult::kMissing:
      return fail(kExitNoStore, "there is no request store " + path +
                                    " yet: the request processor makes it when it answers "
                                    "its first request");
    case StoreReadResult::kFailed:
      return fail(kExitFailed, "cannot read the request store " + path + ": " + error);
  }
  const std::vector<Table> tables = report_tables(report);
  const std::string head = heading(report, options, node_address(base_dir), query.now);
  // --html writes only the page and nothing to stdout. parse_options has already refused --csv
  // together with it.
  if (!options.html_file.empty())
    return write_page(options.html_file, html_page(head, report, tables));
  std::string out;
  if (options.csv_table.empty()) {
    out = text_report(head, tables);
  } else {
    // Picks the table whose Name matches. If none matches, out stays empty and the empty write
    // still succeeds.
    for (const Table& table : tables)
      if (table.Name == options.csv_table) out = csv_table(table);
  }
  return write_out(out) ? kExitDone : fail(kExitFailed, "cannot write the report");
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramAbout about{
      "fenwastat", kVersionText,
      "[--days N] [--caller MASK] [--names] [--csv totals|files|missed|callers|days | --html FILE]",
      "Reports what callers requested, by whom and how much, from the request store."};
  std::string base_problem;
  // take_base_option runs first and gets &argc, so it can change what the later steps see. Its
  // failure exits with 2, the usage code.
  if (!take_base_option(&argc, argv, &base_problem)) {
    std::fprintf(stderr, "fenwastat: %s\n", base_problem.c_str());
    return 2;
  }
  if (answer_help_or_version(argc, argv, about)) return 0;
  StatOptions options;
  std::string problem;
  // argv + 1 leaves out the program's name.
  if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &problem))
    return fail(kExitUsage, problem + " (see fenwastat --help)");
  return run(options);
}
