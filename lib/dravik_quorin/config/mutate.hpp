#pragma once
// The shared settings record and the one routine every page changes it
// through: lock, change, save the whole file, log.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "dravik_quorin/config/settings.hpp"

namespace dravik_quorin::config {

inline constexpr std::string_view kMutateLogTarget = "dravik_quorin::config";

class SharedSettings;

// Holds the lock; an exception leaving its scope poisons the record.
class SettingsGuard {
 public:
  explicit SettingsGuard(SharedSettings& shared);
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;
  ~SettingsGuard();

  [[nodiscard]] Settings& operator*() const;
  [[nodiscard]] Settings* operator->() const { return &**this; }
  // A former holder left in the middle of its work.
  [[nodiscard]] bool poisoned() const;
  void clear_poison();

 private:
  SharedSettings& shared_;
  std::unique_lock<std::mutex> lock_;
  int uncaught_;
};

class SharedSettings {
 public:
  explicit SharedSettings(Settings settings) : settings_(std::move(settings)) {}
  [[nodiscard]] static std::shared_ptr<SharedSettings> make(Settings settings) {
    return std::make_shared<SharedSettings>(std::move(settings));
  }

  [[nodiscard]] SettingsGuard lock() { return SettingsGuard(*this); }

 private:
  friend class SettingsGuard;
  std::mutex mutex_;
  Settings settings_;
  bool poisoned_ = false;
};

using SettingsChange = std::function<void(Settings&)>;

// Runs `change` on a copy of the record under the lock; when it returns, the
// copy becomes the record and the file is saved. A change that throws is
// logged and leaves record and file as they were. Not re-entrant.
void mutate_settings(SharedSettings& shared, SettingsChange change);
inline void mutate_settings(const std::shared_ptr<SharedSettings>& shared, SettingsChange change) {
  mutate_settings(*shared, std::move(change));
}

}  // namespace dravik_quorin::config
