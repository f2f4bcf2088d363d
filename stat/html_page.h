// The report as one self-contained HTML page: a chart of files and
// kilobytes per day drawn in SVG, and the tables.  The page loads nothing
// from elsewhere and holds no script; its content security policy forbids
// both, so that even a caller's text that got through unescaped could not
// run.
#ifndef FENWA_STAT_HTML_PAGE_H_
#define FENWA_STAT_HTML_PAGE_H_

#include <string>
#include <vector>

#include "report.h"
#include "tables.h"

// |bytes| as HTML text, fit for an element or a quoted attribute: the five
// characters of markup as references, control bytes written out as in the
// log (\x1B), and bytes from 0x80 on kept when they are well-formed UTF-8,
// else each taken as the Latin-1 letter of that number.
std::string html_text(const std::string& bytes);

std::string html_page(const std::string& heading, const Report& report,
                      const std::vector<Table>& tables);

#endif  // FENWA_STAT_HTML_PAGE_H_
