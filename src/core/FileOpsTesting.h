#pragma once

#include "Seam.h"

#include <sys/types.h>

// Seams of the file layer for its tests: failures that no file system gives on demand.
namespace core::fs::testing {

// Stands for ::fdatasync wherever a save syncs the bytes it wrote.
extern constinit Seam<int (*)(int fd)> fdatasyncHook;
// Stands for ::close where an append closes its file.
extern constinit Seam<int (*)(int fd)> closeHook;
// Stands for ::fallocate where a save in place claims the room for the new content; a file
// system that cannot reserve room answers EOPNOTSUPP.
extern constinit Seam<int (*)(int fd, int mode, off_t offset, off_t length)> fallocateHook;
// When set, saves skip O_TMPFILE and write a named temporary file, as they do on a file
// system without O_TMPFILE.
extern constinit Seam<bool> avoidTmpfile;

} // namespace core::fs::testing
