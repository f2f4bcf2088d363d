// fenwasrif: lets a mailer that speaks SRIF (binkd and others) use the
// request processor.  It turns the SRIF file into the processor's six
// arguments and session record, runs fenwaos2 from the program's own
// directory, and hands the mailer the processor's response list, which
// names the run's own reply packet first.  Requests of sessions that run
// side by side are answered side by side.
#ifndef FENWA_SRIF_BRIDGE_H_
#define FENWA_SRIF_BRIDGE_H_

// Exit codes of the bridge itself; the processor's own codes (50, 100)
// are passed on unchanged.
constexpr int kBridgeExitUsage = 1;     // not one SRIF file, with or without
                                        // the option below
constexpr int kBridgeExitBadInput = 2;  // SRIF file or request list unusable
constexpr int kBridgeExitNoWq = 3;      // WQ not set or empty
constexpr int kBridgeExitSystem = 4;    // temporary files, starting the
                                        // processor, its list or the mailer's

// "--binkd-config FILE" before the SRIF file names binkd's configuration,
// from which the bridge learns which of the caller's addresses its session
// proved.
constexpr char kBinkdConfigOption[] = "--binkd-config";

// Runs the bridge for one request and returns the exit code.  On every
// failure the response list, where the SRIF file names one, is left empty,
// so that the mailer sends nothing.
int run_bridge(int argc, char** argv);

#endif  // FENWA_SRIF_BRIDGE_H_
