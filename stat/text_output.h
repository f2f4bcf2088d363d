// The report on the console, and one table of it as CSV.
#ifndef FENWA_STAT_TEXT_OUTPUT_H_
#define FENWA_STAT_TEXT_OUTPUT_H_

#include <string>
#include <vector>

#include "tables.h"

// The heading line and every table, its columns aligned.  Caller text has
// its control bytes written out (\x1B), as in the processor's log.
std::string text_report(const std::string& heading, const std::vector<Table>& tables);

// |table| as CSV (RFC 4180, LF line ends): a header line of the column
// names in small letters, then the rows.  A caller's text that a
// spreadsheet would take for a formula (beginning with = + - @) gets a
// leading ' and control bytes are written out.
std::string csv_table(const Table& table);

// One cell of caller text for CSV, quoted where it must be.
std::string csv_cell(const std::string& text);

#endif  // FENWA_STAT_TEXT_OUTPUT_H_
