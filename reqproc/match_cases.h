// Requested names against index names, with the answer of the matching
// rule: the edge cases of the rule, shared by its unit test and by the
// end-to-end test that asks for each name alone.
#ifndef FENWA_REQPROC_MATCH_CASES_H_
#define FENWA_REQPROC_MATCH_CASES_H_

struct MatchCase {
  const char* requested;
  const char* index;
  bool answer;
};

inline const MatchCase kMatchCases[] = {
    {"README.TXT", "README.TXT", true},   {"readme.txt", "README.TXT", true},
    {"README.TXT", "readme.txt", true},   {"*.TXT", "README.TXT", true},
    {"*.TXT", "NOTES.TXTX", false},       {"*.*", "README", true},
    {"*", "README", true},                {"*", "README.TXT", false},
    {"FILE?", "FILES", true},             {"FILES.*", "FILES", true},
    {"R?ADME.TXT", "README.TXT", true},   {"README?.TXT", "README.TXT", false},
    {"README*.TXT", "README.TXT", true},  {"READ**.TXT", "READ.TXT", false},
    {"R*Z.TXT", "README.TXT", true},      {"R*ZZZZZ.TXT", "README.TXT", false},
    {"??????.???", "README.TXT", true},   {"????????.???", "README.TXT", false},
    {"*.Z*", "ARC.ZIP", true},            {"*.GZ", "FILE.TAR.GZ", false},
    {"*.TAR.*", "FILE.TAR.GZ", true},     {"", "README.TXT", false},
    {"README", "README.", true},          {"*.*", ".PROFILE", true},
    {"FILE?.*", "FILE.ZIP", false},       {"NODELIST.Z??", "NODELIST.Z42", true},
    {"README", "READ", false},            {"READ", "README", false},
    {"README.", "README", true},          {".", "", true},
    {".", ".", true},                     {"FILES.*", "FILES.", true},
    {"NODELIST", "NODELIST.", true},      {"*.QQQ", "A.QQQ", true},
    {"*.QQQ", "A.B.QQQ", false},          {"*.B.QQQ", "A.B.QQQ", true},
    {"LONGNAME1.TXT", "longname1.txt", true},
};

#endif  // FENWA_REQPROC_MATCH_CASES_H_
