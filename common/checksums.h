// The checksums a catalogue gives for each file: the CRC-32 that TIC files
// carry (the one of zip and of Ethernet: reflected polynomial 0xEDB88320,
// all ones in and out) and SHA-256.  Both take the bytes in pieces of any
// size, so that a file is read in bounded chunks.
#ifndef FENWA_COMMON_CHECKSUMS_H_
#define FENWA_COMMON_CHECKSUMS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Crc32 {
 public:
  void add(std::string_view bytes);
  std::uint32_t value() const { return ~state_; }
  // 8 hex digits in capitals, as a TIC file's "Crc" line gives it.
  std::string hex() const;

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest as 64 hex digits in small letters; the sum is done then.
  std::string finish_hex();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  unsigned char block_[64] = {};
  std::size_t block_used_ = 0;
  std::uint64_t length_ = 0;  // in bytes
};

#endif  // FENWA_COMMON_CHECKSUMS_H_
