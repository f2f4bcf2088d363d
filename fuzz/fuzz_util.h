// What the fuzz targets share: the input as a file for readers that open a
// path, and a check that stops the run as a crash when an oracle fails.
#ifndef FENWA_FUZZ_FUZZ_UTIL_H_
#define FENWA_FUZZ_FUZZ_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A file in memory that holds |bytes| until the next call, named by a path
// that any open() takes.  One file per process: the fuzzer runs one input
// at a time.
const std::string& input_file(std::string_view bytes);

// A directory of this process's own for targets that write files of their
// own there; removed, with what is in it, when the process ends normally.
const std::string& scratch_directory();

// Aborts, so that the fuzzer keeps the input, when |condition| is false.
#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) fuzz_check_failed(#condition, __FILE__, __LINE__);   \
  } while (0)

[[noreturn]] void fuzz_check_failed(const char* condition, const char* file, int line);

// The fuzzer's bytes as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

#endif  // FENWA_FUZZ_FUZZ_UTIL_H_
