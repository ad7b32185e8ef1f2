#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and
# quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  lld  # links the test binaries in a third of the BFD linker's time
  python3  # groups the sources of unity builds (cmake/unity_groups.py)
  clang-16 libclang-rt-16-dev llvm-16  # llvm-16: the symbolizer of the sanitizers' reports
  libgtest-dev libgmock-dev libbenchmark-dev libimgui-dev
  libfmt-dev libspdlog-dev libicu-dev
  nlohmann-json3-dev libsimdjson-dev
  libboost-dev
  libcurl4-openssl-dev
  libssl-dev ca-certificates  # wss: OpenSSL, and the root bundle built into the client
  libsdl2-dev libx11-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev
  libstb-dev  # stb_image: a benchmark peer only, never linked into the program
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri xvfb imagemagick xdotool xclip openbox
  x11-utils procps  # xprop and pgrep for the client's end-to-end tests
  libfreetype-dev libfontconfig-dev
  librsvg2-dev
  liblitehtml-dev
  libsdbus-c++-dev libsystemd-dev dbus-daemon
  libsecret-1-dev gnome-keyring  # the token store; its test runs a keyring on a private bus
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
