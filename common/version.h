// Texts that name the system, written once for all programs.
#ifndef FENWA_COMMON_VERSION_H_
#define FENWA_COMMON_VERSION_H_

// Version text of the programs that have a single build.
extern const char kVersionText[];  // "0.995OS2"

// Credit line of banners and of the reply message.
extern const char kCreditLine[];

#endif  // FENWA_COMMON_VERSION_H_
