// Newest-file magic names: a magic target whose last path component is a
// pattern, such as /srv/fido/nodelist/NODELIST.Z??, stands for the newest
// regular file of that directory whose name the pattern selects, by the
// rule that matches requested names.  A nodelist magic thus follows every
// new issue without a new index.
#ifndef FENWA_REQPROC_NEWEST_FILE_H_
#define FENWA_REQPROC_NEWEST_FILE_H_

#include <string>

#include "sendable.h"

// Whether the last path component of |target| holds "*" or "?".
bool names_newest_file(const std::string& target);

// The path of the newest file that |target| selects and |check| lets the
// caller have (a link planted in the directory obeys the rules of every
// other link, see SendableCheck::check_magic_entry()); of two equally new
// ones the name that sorts last in capital letters.  False when none is
// there.  Names the pattern refuses cost no look at their files, so a
// large directory costs one read.
bool find_newest_file(const std::string& target, SendableCheck& check, std::string* path);

#endif  // FENWA_REQPROC_NEWEST_FILE_H_
