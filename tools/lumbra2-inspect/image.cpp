// image: what the image decoder makes of a file, its size or its refusal.
#include <string>

#include "inspect.hpp"
#include "lumbra2/gpu/image_decode.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

constexpr std::string_view kImageUsage = "image FILE";

// Returns 2 for wrong arguments and 1 for a file that cannot be read or decoded. A refusal by the
// decoder is a result of this command, so it goes to stdout, while a read failure goes to stderr
// through fail.
int image_main(std::span<const std::string_view> args) {
  std::string error;
  // No options are declared, so a file name starting with `--` has to follow a bare `--`.
  auto parsed = parse_args(args, {}, &error);
  if (!parsed) return usage_error("image", error);
  if (parsed->positional().size() != 1) return usage_error("image");
  const std::string path(parsed->positional()[0]);
  auto bytes = read_file(path);
  if (!bytes) return fail("cannot read " + path);
  auto image = gpu::decode_image_bytes(
      {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!image) {
    out(image.error());
    return 1;
  }
  out("image " + std::to_string(image->width) + "x" + std::to_string(image->height));
  return 0;
}

// Constructing this object enters the command in the group table before main runs.
const GroupRegistration kImage("image", kImageUsage, image_main);

}  // namespace
}  // namespace lumbra2_inspect
