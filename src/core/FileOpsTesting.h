#pragma once

// Seams of the file layer for its tests: failures that no file system gives on demand.
// The program itself never changes them.
namespace core::fs::testing {

// Stands for ::fdatasync wherever a save syncs the bytes it wrote.
extern int (*fdatasyncHook)(int fd);
// Stands for ::close where an append closes its file.
extern int (*closeHook)(int fd);
// When set, saves skip O_TMPFILE and write a named temporary file, as they do on a file
// system without O_TMPFILE.
extern bool avoidTmpfile;

} // namespace core::fs::testing
