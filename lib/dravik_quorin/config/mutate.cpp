/*
 * Changes the shared Settings on a copy under the mutex, puts the copy in place once the change
 * has returned, and saves before the lock is released.
 */
#include "dravik_quorin/config/mutate.hpp"

#include <stdexcept>
#include <string>

#include "support/log.hpp"

namespace dravik_quorin::config {

// The number of exceptions already in flight lets the destructor tell a new one from an unwinding
// that was under way when the guard was made.
SettingsGuard::SettingsGuard(SharedSettings& shared)
    : shared_(shared), lock_(shared.mutex_), uncaught_(std::uncaught_exceptions()) {}

SettingsGuard::~SettingsGuard() {
  // The destructor body runs before lock_ is released, so the flag is written under the mutex.
  if (std::uncaught_exceptions() > uncaught_) shared_.poisoned_ = true;
}

Settings& SettingsGuard::operator*() const { return shared_.settings_; }
bool SettingsGuard::poisoned() const { return shared_.poisoned_; }
void SettingsGuard::clear_poison() { shared_.poisoned_ = false; }

namespace {

std::string exception_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "неизвестное исключение";
  }
}

}  // namespace

void mutate_settings(SharedSettings& shared, SettingsChange change) {
  SettingsGuard guard = shared.lock();
  if (guard.poisoned()) {
    support::log::warn(kMutateLogTarget, "Блокировка настроек восстановлена после сбоя");
    guard.clear_poison();
  }
  Settings changed = guard->clone();
  try {
    change(changed);
  } catch (...) {
    // The exception is caught inside the guard's scope, so a failed change does not poison the
    // record.
    support::log::error(kMutateLogTarget, "Изменение настроек не применено: {}", exception_text(std::current_exception()));
    return;
  }
  *guard = std::move(changed);
  // A failed save is only logged; the record in memory keeps the change.
  if (auto saved = guard->save(); saved) {
    support::log::info(kMutateLogTarget, "Настройки сохранены");
  } else {
    support::log::warn(kMutateLogTarget, "Ошибка сохранения настроек: {}", saved.error().to_string());
  }
}

}  // namespace dravik_quorin::config
