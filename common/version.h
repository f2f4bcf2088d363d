// Texts that name the system, written once for all programs.
#ifndef FENWA_COMMON_VERSION_H_
#define FENWA_COMMON_VERSION_H_

// Version text of the programs that have a single build.
extern const char kVersionText[];  // "0.995OS2"

// Credit line of banners and of the reply message.
extern const char kCreditLine[];

// What a program tells about itself when asked with --help or --version.
struct ProgramAbout {
  const char* Name;       // "kltidx2": the program and its manual page
  const char* Version;    // "0.995OS2"
  const char* Arguments;  // the arguments as the usage line shows them
  const char* Purpose;    // one sentence
};

// Answers "--help" or "--version" on standard output when it is the sole
// argument, and returns true: the program then ends with exit code 0,
// having touched no file.  Any other command line is left to the program
// as it always was, "--help" among other arguments included.
bool answer_help_or_version(int argc, char** argv, const ProgramAbout& about);

#endif  // FENWA_COMMON_VERSION_H_
