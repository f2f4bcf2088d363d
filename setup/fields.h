// The fields of FENWA.CNF by name, for the command line: "kltset2 --show"
// prints them, "kltset2 --set NAME=VALUE ..." changes them.  Names are the
// record's own (OwnAddress, SysopName, Maxkb, ...), taken in any letter case.
#ifndef FENWA_SETUP_FIELDS_H_
#define FENWA_SETUP_FIELDS_H_

#include <string>
#include <vector>

#include "config.h"

// Every field as a "Name = value" line, in the order of the file; the
// address as zone:net/node.point.
std::string show_fields(const ConfigRecord& record);

// Applies every "Name=value" of |assignments| to |record|, in turn (a name
// given twice keeps its last value), or none of them: the problem with the
// first bad one is returned, and |record| is left as it was.  Blanks around
// the name and the value are dropped, so that a line of show_fields() is an
// assignment too.  Empty when all were applied.
std::string apply_assignments(const std::vector<std::string>& assignments,
                              ConfigRecord* record);

#endif  // FENWA_SETUP_FIELDS_H_
