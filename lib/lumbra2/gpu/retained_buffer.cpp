#include "lumbra2/gpu/retained_buffer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumbra2::gpu {

void RetainedBuffer::begin() {
  // Contents appended and never uploaded: the copy no longer says what the
  // buffer holds from the first of them on.
  if (!dirty_.empty()) known_ = std::min(known_, dirty_.front().first);
  size_ = 0;
  dirty_.clear();
}

void RetainedBuffer::mark(std::uint64_t from, std::uint64_t to) {
  // A run of equal blocks shorter than one block is written with its
  // neighbours: one write costs more than copying that much.
  if (!dirty_.empty() && from <= dirty_.back().second + kBlock) {
    dirty_.back().second = std::max(dirty_.back().second, to);
  } else {
    dirty_.emplace_back(from, to);
  }
}

std::uint64_t RetainedBuffer::append(std::span<const std::uint8_t> bytes) {
  const std::uint64_t at = size_;
  const std::uint64_t end = at + bytes.size();
  if (copy_.size() < end) copy_.resize(std::max<std::uint64_t>(end, copy_.size() * 2));
  // Pieces end on block boundaries of the whole contents, so that the
  // pieces of neighbouring appends join into one write.
  std::uint64_t from = at;
  while (from < end) {
    const std::uint64_t to = std::min(end, (from / kBlock + 1) * kBlock);
    const std::uint8_t* src = bytes.data() + (from - at);
    std::uint8_t* dst = copy_.data() + from;
    const std::size_t n = static_cast<std::size_t>(to - from);
    if (to > known_ || std::memcmp(dst, src, n) != 0) {
      std::memcpy(dst, src, n);
      mark(from, to);
    }
    from = to;
  }
  size_ = end;
  return at;
}

void RetainedBuffer::upload(api::Device& device, api::Queue& queue) {
  if (size_ == 0) return;
  const std::span<const std::uint8_t> contents(copy_.data(), static_cast<std::size_t>(size_));
  if (!buffer_ || buffer_->size() < size_) {
    const std::uint64_t capacity = std::bit_ceil(std::max(size_, kMinCapacity));
    buffer_ = device.create_buffer({label_, capacity, usage_ | api::BufferUsage::CopyDst, false});
    queue.write_buffer(*buffer_, 0, contents);
    known_ = size_;
  } else {
    for (const auto& [from, to] : dirty_) queue.write_buffer(*buffer_, from, contents.subspan(from, to - from));
    known_ = std::max(known_, size_);
  }
  dirty_.clear();
}

}  // namespace lumbra2::gpu
