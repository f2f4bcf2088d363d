// State of one request-processor run, and the services every stage of the
// run shares: the log, the fatal exit and the normal end.  Every way out of
// a run that got past its argument check leaves a response list of its own
// (see response_file.h).
#ifndef FENWA_REQPROC_RUN_CONTEXT_H_
#define FENWA_REQPROC_RUN_CONTEXT_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "config.h"
#include "replacing_file.h"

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
  std::string LogPath;
  std::FILE* Reply = nullptr;
  bool ReplyCreated = false;  // the file at ReplyPath is this run's own
  // Written under a private name beside argument 3 and put in place at the
  // end of the run.
  platform::ReplacingFile ResponseFile;
  bool ResponseFileStarted = false;
};

// Writes |text| to the log, after a time stamp when |stamp| is set.  Does
// nothing when no log is open.  A log that cannot be written is reported
// once on the console and then left alone: it never stops the answer.
void write_log(RunContext& ctx, const std::string& text, bool stamp);

// Reports |message| on the console and in the log, leaves the response list
// as far as it got, closes every file and ends the process with exit code 50.
[[noreturn]] void fatal_error(RunContext& ctx, const std::string& message);

// The same for a write to the reply packet or the response list that
// failed: the packet is removed and the response list left empty, so that
// the mailer sends nothing rather than a broken reply.
[[noreturn]] void fatal_write_error(RunContext& ctx, const std::string& file_kind,
                                    const std::string& path, const std::string& error);

// Closes the reply packet and puts the response list in place (a failure of
// either is fatal), logs "---", a stamp and |down_text|, and ends the
// process with exit code 0.
[[noreturn]] void end_run(RunContext& ctx, const char* down_text = "   FENWA down.\n");

// Ends a run that has nothing to answer with: an empty response list, exit
// code |exit_code|.
[[noreturn]] void end_without_answer(RunContext& ctx, int exit_code);

#endif  // FENWA_REQPROC_RUN_CONTEXT_H_
