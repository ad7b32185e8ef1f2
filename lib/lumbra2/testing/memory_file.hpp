#pragma once
// A FILE* that writes into memory, for functions that report on a stream
// such as standard error.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumbra2_testing {

class MemoryFile {
 public:
  MemoryFile() : file_(::open_memstream(&text_, &size_)) {}
  ~MemoryFile() {
    std::fclose(file_);
    std::free(text_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* file() const { return file_; }
  // Everything written so far.
  std::string str() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace lumbra2_testing
