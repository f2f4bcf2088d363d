// Answering from the name lookup: the lines of the name index whose names
// lie in the stretches a request asks for, read where the lookup says they
// are and handed over as a scan would hand them over, in index order.
#ifndef FENWA_REQPROC_LOOKUP_SEARCH_H_
#define FENWA_REQPROC_LOOKUP_SEARCH_H_

#include <functional>
#include <vector>

#include "index_files.h"
#include "match.h"
#include "name_lookup.h"

enum class LookupAnswer {
  kAnswered,
  kTooMany,  // so many lines that reading the index whole costs less
  kDamaged,  // the lookup does not agree with the name index
};

// Hands |take| the lines of |names| that lie in |ranges| of |lookup| and
// pass |filter|, in index order, until |take| returns false.  Nothing is
// handed over unless every entry read agrees with the name index: each
// points at a line the scan would hand out, in the stretch it was searched
// for, and the entries beside each stretch lie outside it.  Otherwise the
// caller scans the name index instead.
LookupAnswer answer_from_lookup(NameLookupReader& lookup, NameIndexReader& names,
                                const std::vector<NameRange>& ranges, const LineFilter& filter,
                                const std::function<bool(const NameIndexLine&)>& take);

#endif  // FENWA_REQPROC_LOOKUP_SEARCH_H_
