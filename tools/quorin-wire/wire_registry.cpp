/*
 * Holds the table of record types and the input and output used by the quorin-wire subcommands.
 * Standard input is taken either as a string or as an Input, which maps a regular file and falls
 * back to a copy for anything else. A decode reads through text(), may report its progress to
 * read_up_to(), and calls release() before writing, after which views into the text are no longer
 * valid.
 */
#include "wire_registry.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <utility>

namespace quorin_tools {

const std::vector<WireType>& wire_types() {
  // Built once, on the first call; later calls return the same vector, so references to its
  // entries stay good. The order of the calls below is the order in which `types` prints the
  // names.
  static const std::vector<WireType> types = [] {
    std::vector<WireType> t;
    add_base_types(t);
    add_model_types_a(t);
    add_model_types_b(t);
    add_protocol_types(t);
    return t;
  }();
  return types;
}

namespace {
void write_to(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}
}  // namespace

void write_line(std::string_view text) { write_to(stdout, text); }

void write_piece(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void write_error_line(std::string_view text) { write_to(stderr, text); }

std::string read_stdin() {
  std::string out;
  // A file given as input is read into room of its size at once.
  struct stat st {};
  if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) out.append(buf, n);
  return out;
}

Input Input::from_stdin() {
  Input in;
  struct stat st {};
  // An empty file goes to the copying path, as mmap refuses a length of zero.
  if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // Mapped from where standard input stands, as reading would start.
    const off_t at = lseek(0, 0, SEEK_CUR);
    const auto page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    if (at >= 0 && at < st.st_size) {
      // mmap needs an offset that is a multiple of the page size. With pages of 4096 and a
      // position of 5000, base is 4096 and the text starts 904 bytes into the mapping.
      const off_t base = at - at % page;
      const auto size = static_cast<std::size_t>(st.st_size - base);
      void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, base);
      if (p != MAP_FAILED) {
        in.mapped_ = p;
        in.mapped_size_ = size;
        in.released_ = 0;
        in.text_ = std::string_view(static_cast<const char*>(p) + (at - base), static_cast<std::size_t>(st.st_size - at));
        return in;
      }
    }
  }
  in.copy_ = read_stdin();
  in.text_ = in.copy_;
  return in;
}

Input::Input(Input&& other) noexcept
    : copy_(std::move(other.copy_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mapped_size_(std::exchange(other.mapped_size_, 0)),
      released_(other.released_),
      text_(copy_.empty() ? other.text_ : std::string_view(copy_)) {
  other.text_ = {};
}

Input::~Input() { release(); }

void Input::read_up_to(std::size_t offset) {
  if (!mapped_) return;
  // In steps of a few megabytes, so the calls stay rare.
  constexpr std::size_t kStep = 4 << 20;
  const auto* base = static_cast<const char*>(mapped_);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t upto = static_cast<std::size_t>(text_.data() - base) + offset;
  const std::size_t edge = upto - upto % page;
  // Offsets count from the text, page edges from the mapping. With 4096-byte pages and the text at
  // the mapping's start, offset 5000000 gives edge 4997120, which passes the 4194304 step and is
  // released; the next release waits for edge 9191424.
  if (edge < released_ + kStep) return;
  madvise(const_cast<char*>(base) + released_, edge - released_, MADV_DONTNEED);
  released_ = edge;
}

// May run twice, as after a decode the destructor calls it again: the pointer is cleared, so the
// second call unmaps nothing.
void Input::release() {
  if (mapped_) munmap(mapped_, mapped_size_);
  mapped_ = nullptr;
  mapped_size_ = 0;
  // Swapping with an empty string gives the memory back, where clear() would keep the capacity.
  std::string().swap(copy_);
  text_ = {};
}

}  // namespace quorin_tools
