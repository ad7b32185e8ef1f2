/*
 * Runs RetainedBuffer frame by frame against a queue that stores the written bytes in memory, and
 * checks both which writes are made and what the buffer ends up holding. The fixture's `frame`
 * goes through begin, append and upload and returns that frame's writes; `expect_holds` then
 * compares the stored bytes with the frame's pieces. The queue's contents and the buffer under
 * test last for a whole test, so each frame builds on what the earlier ones left.
 */
#include "lumbra2/gpu/retained_buffer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"

namespace lumbra2::gpu {
namespace {

constexpr std::uint64_t kBlock = RetainedBuffer::kBlock;

// Keeps what each buffer was written, as a GPU would hold it.
class MemoryQueue final : public api::Queue {
 public:
  struct Write {
    std::uint64_t offset, size;
    friend bool operator==(const Write&, const Write&) = default;
  };
  void write_buffer(api::Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    auto& held = contents[&buffer];
    // The fill reaches only bytes added by the resize; a later write to a buffer of the same size
    // keeps what is held.
    held.resize(buffer.size(), 0xEE);  // undefined until written
    // On failure this leaves the function, so the copy below can't run past the end and the write
    // isn't recorded.
    ASSERT_LE(offset + bytes.size(), held.size());
    std::copy(bytes.begin(), bytes.end(), held.begin() + static_cast<std::ptrdiff_t>(offset));
    writes.push_back({offset, bytes.size()});
  }
  // RetainedBuffer calls only `write_buffer` on its queue, so the other overrides do nothing.
  void write_texture(api::Texture&, api::Origin3d, std::span<const std::uint8_t>, std::uint32_t,
                     api::Extent3d) override {}
  void clear_texture(api::Texture&) override {}
  void submit(api::CommandBuffer) override {}

  std::map<const api::Buffer*, std::vector<std::uint8_t>> contents;
  std::vector<Write> writes;
};

struct Fixture : ::testing::Test {
  // Declared before `ctx`, whose initializer uses it: members are initialized in declaration
  // order.
  std::shared_ptr<api::trace::TraceLog> log = std::make_shared<api::trace::TraceLog>();
  GpuContext ctx = *create_headless(api::trace::create_instance(log), 8, 8);
  MemoryQueue queue;
  RetainedBuffer buffer{"Vertex Buffer", api::BufferUsage::Vertex};

  // One frame of these pieces; the writes it made.
  std::vector<MemoryQueue::Write> frame(const std::vector<std::vector<std::uint8_t>>& pieces) {
    // Only the list of writes is cleared; `contents` must carry over, since unchanged blocks are
    // not written again.
    queue.writes.clear();
    buffer.begin();
    std::uint64_t expected_at = 0;
    for (const auto& p : pieces) {
      EXPECT_EQ(buffer.append(p), expected_at);
      expected_at += p.size();
    }
    buffer.upload(*ctx.device, queue);
    return queue.writes;
  }
  // The buffer holds the frame's bytes, in order.
  void expect_holds(const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> all;
    for (const auto& p : pieces) all.insert(all.end(), p.begin(), p.end());
    ASSERT_TRUE(buffer.buffer());
    const auto& held = queue.contents[buffer.buffer().get()];
    // The buffer may be larger than the frame, so only its start is compared; a shorter one would
    // make std::equal read past its end.
    ASSERT_GE(held.size(), all.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), held.begin()));
  }
};

std::vector<std::uint8_t> bytes(std::uint64_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

using W = MemoryQueue::Write;

TEST_F(Fixture, TheSameFrameAgainWritesNothing) {
  const std::vector<std::vector<std::uint8_t>> f{bytes(3 * kBlock, 1), bytes(100, 2)};
  EXPECT_EQ(frame(f), (std::vector<W>{{0, 3 * kBlock + 100}}));
  // 3 * 16384 + 100 = 49252 bytes, rounded up to 65536, which is four blocks.
  EXPECT_EQ(buffer.buffer()->size(), 4 * kBlock);
  EXPECT_EQ(buffer.buffer()->descriptor().usage, api::BufferUsage::Vertex | api::BufferUsage::CopyDst);
  EXPECT_TRUE(frame(f).empty());
  expect_holds(f);
}

TEST_F(Fixture, OnlyTheBlocksThatDifferAreWritten) {
  auto a = bytes(8 * kBlock, 1);
  (void)frame({a});
  struct Case {
    const char* name;
    std::vector<std::uint64_t> changed;  // byte offsets
    std::vector<W> writes;
  };
  // Each pair is an offset and a size. For "a block apart", the second piece starts at 3 * kBlock,
  // within one block of the first one's end at 2 * kBlock, so `mark` joins them into [kBlock, 4 *
  // kBlock). In the last case 7 * kBlock lies beyond kBlock + kBlock, which leaves two writes.
  const Case cases[] = {
      {"one byte", {kBlock + 5}, {{kBlock, kBlock}}},
      {"two in one block", {2 * kBlock, 3 * kBlock - 1}, {{2 * kBlock, kBlock}}},
      // One equal block between two changed ones is written with them.
      {"a block apart", {kBlock, 3 * kBlock}, {{kBlock, 3 * kBlock}}},
      {"further apart", {0, 7 * kBlock}, {{0, kBlock}, {7 * kBlock, kBlock}}},
  };
  std::uint8_t v = 2;
  for (const Case& c : cases) {
    // Changes pile up in `a` from case to case; a fresh `v` each time makes sure the byte differs
    // from the one already held.
    for (const auto at : c.changed) a[at] = v;
    ++v;
    EXPECT_EQ(frame({a}), c.writes) << c.name;
    expect_holds({a});
  }
}

TEST_F(Fixture, ABufferTooSmallIsMadeAnewAtTheNextPowerOfTwo) {
  EXPECT_EQ(frame({bytes(10, 1)}), (std::vector<W>{{0, 10}}));
  EXPECT_EQ(buffer.buffer()->size(), RetainedBuffer::kMinCapacity);
  // A copy of the shared_ptr, which keeps the first buffer alive, so the new one can't reuse its
  // address and compare equal.
  const auto first = buffer.buffer();
  // Fits: the same buffer.
  (void)frame({bytes(RetainedBuffer::kMinCapacity, 1)});
  EXPECT_EQ(buffer.buffer(), first);
  // Outgrows it: a new one, written whole, equal bytes and all.
  EXPECT_EQ(frame({bytes(RetainedBuffer::kMinCapacity + 1, 1)}),
            (std::vector<W>{{0, RetainedBuffer::kMinCapacity + 1}}));
  EXPECT_NE(buffer.buffer(), first);
  EXPECT_EQ(buffer.buffer()->size(), 2 * RetainedBuffer::kMinCapacity);
}

// `begin` resets the size but neither shrinks the copy nor lowers `known_` when nothing is
// pending, and `upload` never lowers it, so it stays at 3 * kBlock through the short frame.
TEST_F(Fixture, BytesPastAShorterFrameStillCount) {
  const auto long_frame = bytes(3 * kBlock, 4);
  (void)frame({long_frame});
  (void)frame({bytes(kBlock, 4)});
  // The buffer still holds the first frame's tail: nothing to write.
  EXPECT_TRUE(frame({long_frame}).empty());
  expect_holds({long_frame});
}

TEST_F(Fixture, AppendsNeverUploadedAreWrittenNextTime) {
  (void)frame({bytes(2 * kBlock, 1)});
  // Called directly, because `frame` would upload. The next `begin` finds a pending range from 0
  // and lowers `known_` to 0, so both blocks are written whatever the compare says.
  buffer.begin();
  (void)buffer.append(bytes(2 * kBlock, 9));  // a frame given up before its upload
  // The copy took the 9s the buffer never got.
  EXPECT_EQ(frame({bytes(2 * kBlock, 1)}), (std::vector<W>{{0, 2 * kBlock}}));
  expect_holds({bytes(2 * kBlock, 1)});
}

TEST_F(Fixture, AnyRunOfFramesLeavesTheBufferHoldingTheLast) {
  // A fixed seed gives the same frames on each run, so a reported frame number can be reproduced.
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(5 * kBlock, 0);
  for (int i = 0; i < 200; ++i) {
    // Grow or shrink now and then, change a few bytes, split into pieces.
    if (random() % 5 == 0) data.resize(random() % (20 * kBlock) + 1, static_cast<std::uint8_t>(i));
    // The XOR with a nonzero value always changes the byte; the size is at least 1, so the modulo
    // never divides by zero.
    for (int k = random() % 4; k > 0; --k) data[random() % data.size()] ^= 0x5A;
    std::vector<std::vector<std::uint8_t>> pieces;
    for (std::size_t at = 0; at < data.size();) {
      // Pieces of 1 to 3 * kBlock bytes, cut at the end of the data, start and end anywhere within
      // a block.
      const std::size_t n = std::min<std::size_t>(data.size() - at, random() % (3 * kBlock) + 1);
      pieces.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    (void)frame(pieces);
    expect_holds(pieces);
    // An ASSERT in `expect_holds` leaves only that helper, so the loop has to check for failure
    // itself to stop at the first bad frame.
    if (HasFailure()) FAIL() << "frame " << i;
  }
}

}  // namespace
}  // namespace lumbra2::gpu
