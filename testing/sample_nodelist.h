// A nodelist written by hand in the nodelist's own format, for the tests of
// every program that reads one: zones, a region, nets, a hub, nodes of
// each kind, Internet flags, a point list, comments, a CR LF and a Ctrl-Z at
// the end, and four lines that are left out: an unknown keyword (line 9), a number
// out of range (23), an address given twice (28) and too few fields (29).
#ifndef FENWA_TESTING_SAMPLE_NODELIST_H_
#define FENWA_TESTING_SAMPLE_NODELIST_H_

extern const char kSampleNodelist[];

#endif  // FENWA_TESTING_SAMPLE_NODELIST_H_
