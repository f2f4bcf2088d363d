// The tables of a report, as cells of text: one source for the console,
// the CSV and the page.  Cells hold the store's bytes as recorded; each
// output makes caller text safe in its own way.
#ifndef FENWA_STAT_TABLES_H_
#define FENWA_STAT_TABLES_H_

#include <string>
#include <vector>

#include "report.h"

struct Column {
  std::string Header;
  bool Number = false;  // numbers are ours; every other cell may be a caller's text
};

struct Table {
  std::string Name;   // "totals", "files", "callers", "days": the --csv word
  std::string Title;  // "Most requested files"
  std::vector<Column> Columns;
  std::vector<std::vector<std::string>> Rows;
};

// The words of --csv, in the order of the report.
extern const char* const kTableNames[];  // ends with nullptr

std::vector<Table> report_tables(const Report& report);

// "from 2026-12-11 to 2026-12-17 (7 days, UTC)"
std::string span_text(const Report& report);

#endif  // FENWA_STAT_TABLES_H_
