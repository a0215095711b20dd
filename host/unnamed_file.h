#pragma once

namespace brv {

// A new regular file in the directory `dir` that has no name yet (O_TMPFILE,
// mode 0666 less the umask), so that it can be given one only once it is
// whole: a process killed before that leaves nothing behind. The
// descriptor, or -1 with errno.
int open_unnamed_file(int dir);

// Whether open_unnamed_file failed because the kernel or the file system
// makes no unnamed files (a name must be used instead), not because the
// directory refuses new files.
bool unnamed_files_unsupported(int error);

// Gives the unnamed file `fd` the name `name` in `dir`: 0, or -1 with errno.
// A name already taken, by anything, fails with EEXIST, so the link has the
// meaning O_CREAT | O_EXCL has for an open.
int link_unnamed_file(int fd, int dir, const char* name);

}  // namespace brv
