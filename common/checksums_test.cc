#include "checksums.h"

#include <gtest/gtest.h>

namespace {

std::string sha256(const std::string& bytes) {
  Sha256 sum;
  sum.add(bytes);
  return sum.finish_hex();
}

// The examples of FIPS 180-4 and the check value of CRC-32.
TEST(ChecksumsTest, StandardTestVectors) {
  const struct {
    std::string bytes;
    const char* sha256;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths about the end of a block, where the padding takes a second.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.sha256, sha256(c.bytes)) << c.bytes.size();

  Crc32 crc;
  EXPECT_EQ("00000000", crc.hex());
  crc.add("123456789");
  EXPECT_EQ(0xCBF43926u, crc.value());
  EXPECT_EQ("CBF43926", crc.hex());
}

// A file is summed in the pieces it is read in: any cut gives the sum of
// the whole.
TEST(ChecksumsTest, PiecesSumAsTheWhole) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  Crc32 whole_crc;
  whole_crc.add(bytes);
  const std::string whole = sha256(bytes);
  for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 129u, 999u}) {
    Sha256 sum;
    Crc32 crc;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      sum.add(std::string_view(bytes).substr(at, piece));
      crc.add(std::string_view(bytes).substr(at, piece));
    }
    EXPECT_EQ(whole, sum.finish_hex()) << piece;
    EXPECT_EQ(whole_crc.value(), crc.value()) << piece;
  }
}

}  // namespace
