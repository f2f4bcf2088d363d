// What one run of the request processor starts from: the build, what the
// mailer's session brings, and the limits that hold for it.
#ifndef FENWA_REQPROC_SESSION_H_
#define FENWA_REQPROC_SESSION_H_

#include <cstdint>
#include <string>

#include "config.h"

// What differs between the builds of the request processor.
struct BuildFlavor {
  const char* VersionText;  // "0.995OS2" or "0.995DOS"
  bool BusyWait;            // wait by spinning instead of sleeping
};

// What the mailer hands over: the arguments and the caller's session
// information, and the files of the base directory they lead to.
struct Session {
  std::uint16_t Speed = 0;
  bool Secured = false;
  std::string ResponseFilePath;  // argument 3
  std::string RequestListPath;   // argument 5
  std::string SessionInfoPath;   // argument 6
  std::string BaseDir;           // $WQ
  bool Trial = false;            // tried by hand: the request store is left as found

  std::string RemoteName;
  FidoAddress RemoteAddress;
};

// The limits of one request; 0 means no limit.  Computed once, from the
// configuration and the kind of session; a rule for a caller may replace
// the whole value.
struct Limits {
  std::uint16_t Files = 0;
  std::uint16_t Kilobytes = 0;
  std::uint16_t Minutes = 0;
};

// A secured session has limits of its own.
Limits limits_for(const ConfigRecord& config, bool secured);

#endif  // FENWA_REQPROC_SESSION_H_
