// A frame presented in a real SDL2 window on a private Xvfb server, checked
// on a screenshot of the server's screen.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/egl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lumbra2/gpu/api/gl/gl.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/testing/scoped_env.hpp"

// Last: the window-system headers bring Xlib, which defines words such as None and Always as macros.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace lumbra2::gpu {
namespace {

// Starts Xvfb on a free display and stops it again.
class PrivateXvfb {
 public:
  PrivateXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Xlib's error handler ends a failing test with exit(), past this
      // destructor; the server must not outlive it holding ctest's pipe.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "160x120x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    while (poll(&p, 1, 10000) == 1) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The headless context the other tests of the binary share stays current on
// this thread, and GL's dispatch refuses to make a GLX context current where
// an EGL one is: it steps aside while the window draws, then comes back.
class HeadlessContextAside {
 public:
  HeadlessContextAside() : display_(eglGetCurrentDisplay()), context_(eglGetCurrentContext()) {
    if (context_ != EGL_NO_CONTEXT) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  HeadlessContextAside(const HeadlessContextAside&) = delete;
  HeadlessContextAside& operator=(const HeadlessContextAside&) = delete;
  ~HeadlessContextAside() {
    if (context_ != EGL_NO_CONTEXT) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

TEST(WindowSurface, PresentedFrameShowsOnTheScreen) {
  PrivateXvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const testing::ScopedEnv display("DISPLAY", xvfb.display().c_str());
  const testing::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  const HeadlessContextAside aside;
  // SDL unloads the GL library with the last GL window; keep Mesa loaded so
  // the leak checker can still name the driver's own allocations.
  for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  }
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("gpu", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  {
    auto context = create_for_window(api::gl::create_window_instance(), window, 64, 48);
    ASSERT_TRUE(context.has_value()) << context.error().to_string() << ": " << context.error().detail;
    std::vector<std::string> errors;
    context->device->set_error_callback([&](api::ErrorKind, std::string_view m) { errors.emplace_back(m); });
    Renderer renderer(*context, context->config.format, 64, 48, 64, 48,
                      {std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{},
                                                                      text::FontData{})});
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // The window's pixels after a frame, from a shot of the server's screen.
    std::vector<unsigned char> shot;
    auto take_shot = [&] {
      XSync(info.info.x11.display, False);
      char path[] = "/tmp/gpu-screenshotXXXXXX";
      const int fd = mkstemp(path);
      ASSERT_GE(fd, 0);
      close(fd);
      const std::string cmd = "import -display " + xvfb.display() + " -window root -depth 8 rgb:" + path;
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      std::ifstream in(path, std::ios::binary);
      shot.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      unlink(path);
      ASSERT_EQ(shot.size(), 160u * 120u * 3u);
    };
    auto pixel = [&](int px, int py) {
      const std::size_t i = (static_cast<std::size_t>(py + y) * 160 + static_cast<std::size_t>(px + x)) * 3;
      return std::array<int, 3>{shot[i], shot[i + 1], shot[i + 2]};
    };

    // Mesa's window framebuffers encode sRGB: frames draw into the window
    // itself, rows from the top as in a texture.
    const auto surface_texture = context->surface->get_current_texture();
    ASSERT_TRUE(surface_texture.has_value());
    EXPECT_TRUE(surface_texture->window);
    render::display_list::DisplayList list;
    list.push_rect({0, 0, 32, 48}, core::Color::from_hex("#808080"), {0, 0, 0, 0});
    list.push_rect({32, 0, 32, 24}, core::Color{1, 0, 0, 1}, {0, 0, 0, 0});
    EXPECT_EQ(renderer.render(*context, *context->surface, list, {0, 0, 1, 1}), (FrameCounts{1, 12}));
    EXPECT_TRUE(errors.empty()) << errors.front();
    take_shot();
    EXPECT_EQ(pixel(48, 10), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(48, 40), (std::array<int, 3>{0, 0, 255}));  // the clear colour, bottom right
    const auto grey = pixel(10, 40);
    EXPECT_NEAR(grey[0], 128, 1);
    EXPECT_NEAR(grey[1], 128, 1);

    // A clip keeps its place from the top: the window's scissor counts
    // rows from the bottom.
    render::display_list::DisplayList clipped;
    clipped.push_clip({8, 4, 16, 8});
    clipped.push_rect({0, 0, 64, 48}, core::Color{0, 1, 0, 1}, {0, 0, 0, 0});
    clipped.pop_clip();
    (void)renderer.render(*context, *context->surface, clipped, {0, 0, 0, 1});
    take_shot();
    EXPECT_EQ(pixel(10, 6), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(22, 10), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(10, 40), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(30, 6), (std::array<int, 3>{0, 0, 0}));

    // An effect layer goes through the scene texture, then onto the window.
    render::display_list::DisplayList layered;
    layered.push_rect({0, 0, 64, 48}, core::Color{1, 0, 0, 1}, {0, 0, 0, 0});
    layered.push_effect_layer(render::display_list::Effect::make(render::display_list::EffectKind::Grayscale, {1}),
                              {0, 0, 32, 48});
    layered.push_rect({0, 0, 32, 24}, core::Color{1, 0, 0, 1}, {0, 0, 0, 0});
    layered.pop_effect_layer();
    (void)renderer.render(*context, *context->surface, layered, {0, 0, 0, 1});
    EXPECT_TRUE(errors.empty()) << errors.front();
    take_shot();
    const auto gray = pixel(10, 10);
    EXPECT_GT(gray[0], 60);
    EXPECT_NEAR(gray[1], gray[0], 2);
    EXPECT_NEAR(gray[2], gray[0], 2);
    EXPECT_EQ(pixel(48, 40), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(10, 40), (std::array<int, 3>{255, 0, 0}));
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace lumbra2::gpu
