/*
 * Defines a constant-returning const member and an internal helper that doubles an int.
 */
namespace lumbra2::gpu {
int Widget::draw() const { return 3; }
static int twice(int x) { return 2 * x; }
}  // namespace lumbra2::gpu
