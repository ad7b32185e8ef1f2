/*
 * Gives tests a folder that lives as long as its TempFolder object, and builds byte sequences to
 * put in it or compare with it: valid tiles, a PNG with an oversized header, and packed index
 * records. The file helpers read and write whole files as raw bytes.
 */
#pragma once
// What the map tests share: a temporary cache folder, tile images and file
// helpers.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumbra2/testing/image_files.hpp"

namespace lumbra2_testing {

class TempFolder {
 public:
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "lumbra2_tiles_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so name has to be writable.
    path_ = ::mkdtemp(name.data());
  }
  // A copy would remove the same folder a second time, while the first owner may still use it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A side x side PNG of one colour.
inline Bytes tile_png(std::uint8_t r, std::uint8_t g, std::uint8_t b, int side = 256) {
  return encode_png(side, side, solid_rgba(side, side, r, g, b));
}

// 200 bytes of PNG whose header claims 60000 x 60000 pixels.
inline Bytes huge_png() {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const auto be32 = [&b](std::uint32_t v) {
    // PNG stores integers high byte first: 60000 becomes 00 00 EA 60.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(60000);
  be32(60000);
  for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);
  std::uint32_t crc = 0xFFFFFFFFu;
  // The checksum covers the chunk type and its 13 data bytes, so it starts at 12, past the
  // signature and length. With it correct, the header is intact and the claimed size is what a
  // decoder has to deal with.
  for (std::size_t i = 12; i < b.size(); ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  be32(~crc);
  b.resize(200, 0);
  return b;
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_bytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The records of index.bin for these keys, oldest first.
template <class Key>
Bytes index_records(const std::vector<Key>& keys) {
  Bytes out;
  for (const Key& k : keys) {
    // Ten bytes per key: x and y low byte first, then z and the provider. An x of 258 is written
    // 02 01 00 00.
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(k.x >> s));
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(k.y >> s));
    out.push_back(k.z);
    out.push_back(k.provider_id);
  }
  return out;
}

}  // namespace lumbra2_testing
