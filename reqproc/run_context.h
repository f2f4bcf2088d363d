// State of one request-processor run, and the services every stage of the
// run shares: the log, the fatal exit and the normal end.
#ifndef FENWA_REQPROC_RUN_CONTEXT_H_
#define FENWA_REQPROC_RUN_CONTEXT_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "config.h"

// What differs between the builds of the request processor.
struct BuildFlavor {
  const char* VersionText;  // "0.995OS2" or "0.995DOS"
  bool BusyWait;            // wait by spinning instead of sleeping
};

struct RunContext {
  BuildFlavor Build{"", false};

  std::uint16_t Speed = 0;
  bool Secured = false;
  std::string ResponseFilePath;  // argument 3
  std::string RequestListPath;   // argument 5
  std::string SessionInfoPath;   // argument 6

  std::string BaseDir;
  std::string NameIndexPath;
  std::string DirIndexPath;
  std::string ConfigPath;
  std::string ReplyPath;

  std::string RemoteName;
  FidoAddress RemoteAddress;

  FidoAddress OwnAddress;
  std::string SysopName;
  std::string Logfile;
  std::uint16_t Maxkb = 0;
  std::uint16_t Minbps = 0;
  std::uint16_t Maxfiles = 0;
  std::uint16_t Maxtime = 0;
  std::uint16_t SecureMaxkb = 0;
  std::uint16_t SecureMaxfiles = 0;
  std::uint16_t SecureMaxtime = 0;

  std::FILE* Log = nullptr;
  std::FILE* Reply = nullptr;
  std::FILE* ResponseFile = nullptr;
};

// Writes |text| to the log, after a time stamp when |stamp| is set.  Does
// nothing when no log is open.
void write_log(RunContext& ctx, const std::string& text, bool stamp);

// Reports |message| on the console and in the log, closes every file and
// ends the process with exit code 50.
[[noreturn]] void fatal_error(RunContext& ctx, const std::string& message);

// Logs the end of the run, flushes and ends the process with exit code 0.
[[noreturn]] void end_run(RunContext& ctx);

// Flushes and closes every file the run holds open.
void close_all_files(RunContext& ctx);

#endif  // FENWA_REQPROC_RUN_CONTEXT_H_
