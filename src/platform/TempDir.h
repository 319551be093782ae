// "T:", the private temporary directory of a run, made and trusted only
// where no other user can change it or the directories on the way to it.
#pragma once

#include <string>

#include "platform/Environment.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// How the user can mend a refusal of "T:", the code of TempDir's error:
// by choosing another TMPDIR, or by removing what stands there (it is
// theirs).
enum class TempDirFault { kChooseAnother = 1, kRemovable };

// "T:": the private per-user temporary directory env.tempDir, created with
// mode 0700 when missing, as a path ending in "/". The error (naming the
// directory, its code a TempDirFault) when it is missing and cannot be
// made, or is refused: it must be a directory (not a symbolic
// link) of the user's own that group and others cannot write, and every
// directory above it up to "/" must be owned by root or the user and be
// writable by group or others only with the sticky bit set, so that no one
// else can rename or replace anything on the way to the files in it. A
// symbolic link on the way is refused when another user could replace or
// repoint it: one of another user's in a directory others may write, or
// any link in a directory of another user's or one that group or others
// may write without the sticky bit.
Expected<std::string> TempDir(const Environment& env);

}  // namespace platform
}  // namespace quarvel
