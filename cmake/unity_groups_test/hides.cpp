/*
 * Copies the viewed characters into an owning string with internal linkage.
 */
#include <string>
namespace {
std::string error_of(std::string_view body) { return std::string(body); }
}  // namespace
