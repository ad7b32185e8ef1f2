namespace lumbra2::gpu {
namespace {
constexpr int kTarget = 2;
}  // namespace
int b() { return kTarget; }
}  // namespace lumbra2::gpu
