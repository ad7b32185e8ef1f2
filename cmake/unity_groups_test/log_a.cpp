namespace lumbra2::gpu {
namespace {
constexpr int kTarget = 1;
}  // namespace
int a() { return kTarget; }
}  // namespace lumbra2::gpu
