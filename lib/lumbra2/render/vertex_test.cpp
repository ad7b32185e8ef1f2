#include "lumbra2/render/vertex.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lumbra2::render::Vertex;

// The layout checks are static_asserts in the header; this pins the byte
// image the vertex buffers upload.
TEST(Vertex, BytesAreTheFieldsInOrder) {
  Vertex v{{1, 2}, {3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  float raw[16];
  std::memcpy(raw, &v, sizeof v);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], static_cast<float>(i + 1)) << i;
}

}  // namespace
