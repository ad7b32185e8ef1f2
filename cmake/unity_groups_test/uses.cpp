/*
 * Takes the size of a templated call's result, narrowed to int.
 */
using namespace quorin_common::testing;
int c() { return error_of<int>("x").size(); }
