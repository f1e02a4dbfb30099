#pragma once

#include <sys/types.h>

// Seams of the file layer for its tests: failures that no file system gives on demand.
// The program itself never changes them.
namespace core::fs::testing {

// Stands for ::fdatasync wherever a save syncs the bytes it wrote.
extern int (*fdatasyncHook)(int fd);
// Stands for ::close where an append closes its file.
extern int (*closeHook)(int fd);
// Stands for ::fallocate where a save in place claims the room for the new content; a file
// system that cannot reserve room answers EOPNOTSUPP.
extern int (*fallocateHook)(int fd, int mode, off_t offset, off_t length);
// When set, saves skip O_TMPFILE and write a named temporary file, as they do on a file
// system without O_TMPFILE.
extern bool avoidTmpfile;

} // namespace core::fs::testing
