// fenwasrif: lets a mailer that speaks SRIF (binkd and others) use the
// request processor.  It turns the SRIF file into the processor's six
// arguments and session record, runs fenwaos2 from the program's own
// directory one request at a time, and hands the mailer a response list
// that names a reply packet of the run's own.
#ifndef FENWA_SRIF_BRIDGE_H_
#define FENWA_SRIF_BRIDGE_H_

// Exit codes of the bridge itself; the processor's own codes (50, 100)
// are passed on unchanged.
constexpr int kBridgeExitUsage = 1;     // not exactly one argument
constexpr int kBridgeExitBadInput = 2;  // SRIF file or request list unusable
constexpr int kBridgeExitNoWq = 3;      // WQ not set
constexpr int kBridgeExitSystem = 4;    // temporary files, lock, starting the
                                        // processor, packet or response list

// Runs the bridge for one request and returns the exit code.  On every
// failure the response list, where the SRIF file names one, is left empty,
// so that the mailer sends nothing.
int run_bridge(int argc, char** argv);

#endif  // FENWA_SRIF_BRIDGE_H_
