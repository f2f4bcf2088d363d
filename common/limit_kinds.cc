/*
 * Fills the table that limit_kind indexes by Limit's value, so the rows keep the enum's order.
 */
#include "limit_kinds.h"

// kNone's row holds only empty strings; the quota rows have no log text.
const LimitKind kLimitKinds[kLimitCount] = {
    {Limit::kNone, false, "", "", "", ""},
    {Limit::kFiles, false, "files", "files limit", "exceeded maximum Files.",
     "Denied because number-limit reached.\r\n"},
    {Limit::kKilobytes, false, "kb", "kilobytes limit", "exceeded maximum Kilobytes.",
     "Denied because limit reached.\r\n"},
    {Limit::kTime, false, "minutes", "minutes limit", "exceeded maximum Time.",
     "Denied because time-limit reached.\r\n"},
    {Limit::kQuotaFiles, true, "quota files", "files quota", "",
     "Denied because quota reached.\r\n"},
    {Limit::kQuotaKilobytes, true, "quota kb", "kilobytes quota", "",
     "Denied because quota reached.\r\n"},
};
