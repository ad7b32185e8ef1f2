#pragma once
// The live tray icon: a StatusNotifierItem with a dbusmenu menu on the
// session bus, registered with the host's StatusNotifierWatcher. The bus is
// served on its own thread, whose handlers only post user events.
#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/app/tray.hpp"
#include "lumbra2/window/event_loop.hpp"
#include "lumbra2/window/icon.hpp"

namespace lumbra2::app::tray {

struct TrayError {
  std::string message;
  std::string to_string() const { return message; }
};

// An icon as the item serves it: ARGB32 pixels, each in network byte order.
struct IconPixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> argb;
};

// Refuses a pixel buffer that is not 4 × width × height bytes.
[[nodiscard]] std::expected<IconPixmap, TrayError> icon_pixmap(const window::RgbaImage& image);

class TrayManager {
 public:
  // Puts the icon on the bus at `bus_address` (the session bus when absent)
  // and registers it with the watcher. No bus, no watcher or a bad icon:
  // the error, and nothing is left behind.
  [[nodiscard]] static std::expected<TrayManager, TrayError> start(
      TrayConfig config, window::EventLoopProxy proxy, const std::optional<std::string>& bus_address = std::nullopt);

  TrayManager(TrayManager&&) noexcept;
  TrayManager& operator=(TrayManager&&) noexcept;
  // Stops posting, then withdraws the objects and the name, so the host
  // removes the icon.
  ~TrayManager();

  // "org.kde.StatusNotifierItem-{pid}-{n}"
  const std::string& bus_name() const;

 private:
  struct Live;
  explicit TrayManager(std::unique_ptr<Live> live);
  std::unique_ptr<Live> live_;
};

// The start-up's tray step: with a configuration and a proxy and no tray
// yet, starts one into `tray`; a failure is written to `diagnostics` as
// "[lumbra2] system tray unavailable: " and the error, and the start goes on.
void start_tray(std::optional<TrayManager>& tray, const std::optional<TrayConfig>& config,
                const std::optional<window::EventLoopProxy>& proxy, std::FILE* diagnostics = stderr,
                const std::optional<std::string>& bus_address = std::nullopt);

}  // namespace lumbra2::app::tray
