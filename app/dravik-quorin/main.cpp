/*
 * Runs the application through run_app and exits with zero once it returns.
 */
#include "dravik_quorin/app/start.hpp"

int main() {
  dravik_quorin::app::run_app();
  return 0;
}
