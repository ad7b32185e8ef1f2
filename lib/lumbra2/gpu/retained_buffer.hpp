#pragma once
// A GPU buffer kept from frame to frame for data that is made anew each
// frame (the draw batches' vertices and indices). A frame appends its bytes;
// `upload` writes only the blocks that differ from what the buffer already
// holds, and makes a larger buffer when the frame's bytes outgrow it. Most
// frames change a few batches or none: their unchanged bytes cost a compare
// instead of a buffer made, filled, copied by the driver and freed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu {

class RetainedBuffer {
 public:
  // Bytes compared and written as one piece; the writes of a frame are the
  // runs of differing blocks.
  static constexpr std::uint64_t kBlock = 16384;
  // The smallest buffer made; a larger one is the next power of two.
  static constexpr std::uint64_t kMinCapacity = 4096;

  // `usage` is the buffer's use (VERTEX, INDEX); COPY_DST is added.
  RetainedBuffer(std::string label, std::uint32_t usage) : label_(std::move(label)), usage_(usage) {}

  // Starts the frame's contents, empty.
  void begin();
  // Appends to the frame's contents; returns the bytes' offset in them.
  std::uint64_t append(std::span<const std::uint8_t> bytes);
  // Makes the buffer hold the frame's contents: a larger buffer written
  // whole when they do not fit, else only the differing blocks written.
  void upload(api::Device& device, api::Queue& queue);

  // None before the first upload of a frame with contents.
  const std::shared_ptr<api::Buffer>& buffer() const { return buffer_; }
  std::uint64_t size() const { return size_; }

 private:
  void mark(std::uint64_t from, std::uint64_t to);

  std::string label_;
  std::uint32_t usage_;
  std::shared_ptr<api::Buffer> buffer_;
  // What the buffer holds, as far as `known_` bytes; the frame's contents
  // are copied in where they differ.
  std::vector<std::uint8_t> copy_;
  std::uint64_t known_ = 0;
  std::uint64_t size_ = 0;
  // Byte ranges [first, second) of the frame's contents to write.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> dirty_;
};

}  // namespace lumbra2::gpu
