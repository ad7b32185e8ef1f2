#pragma once
// The immediate-mode UI library as a benchmark peer, set up one way for
// every benchmark that compares with it: a context with no window for
// draw-list work, or a context on a real SDL window through the library's
// SDL2 and OpenGL 3 backends. A program using the window form compiles the
// SDL backend's source (see bench/CMakeLists.txt, `imgui_window_peer`).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <string>

namespace imgui_peer {

// Empty when a window can be opened here; otherwise why not.
inline std::string display_error() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return {};
}

// A context for building draw lists on the CPU: display size and frame time
// set, the font atlas built, 16-bit indices with vertex offsets so that a
// large draw list splits itself.
class Context {
 public:
  // With a font file, its Latin and Cyrillic glyphs at `px` instead of the
  // built-in font.
  explicit Context(ImVec2 display = ImVec2(1280, 800), const char* font_file = nullptr, float px = 13) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    if (font_file) io.Fonts->AddFontFromFileTTF(font_file, px, nullptr, io.Fonts->GetGlyphRangesCyrillic());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Context() { ImGui::DestroyContext(); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

// An SDL window of the given size, shown, with a GL 3.3 core context made
// current when asked (swap interval 1, as our surface presents).
class SdlWindow {
 public:
  SdlWindow(int width, int height, bool with_gl) : width_(width), height_(height) {
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (with_gl) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
    window_ = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_SHOWN | (with_gl ? SDL_WINDOW_OPENGL : 0));
    if (with_gl && window_ != nullptr) {
      gl_ = SDL_GL_CreateContext(window_);
      SDL_GL_MakeCurrent(window_, gl_);
      SDL_GL_SetSwapInterval(1);
    }
    ok_ = window_ != nullptr && (!with_gl || gl_ != nullptr);
  }
  ~SdlWindow() {
    if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool ok() const { return ok_; }
  SDL_Window* window() const { return window_; }
  SDL_GLContext gl() const { return gl_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool ok_ = false;
};

// The library's context on a GL window through its SDL2 and OpenGL 3
// backends, in the library's usual loop: poll(), begin_frame(), widgets,
// present().
class WindowContext {
 public:
  explicit WindowContext(SdlWindow& window) : window_(window) {
    if (!window.ok() || window.gl() == nullptr) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window.window(), window.gl());
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ready_ = true;
  }
  ~WindowContext() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  bool ready() const { return ready_; }

  // Hands every queued SDL event to the backend; false once a quit came.
  bool poll() {
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) running = false;
    }
    return running;
  }
  void begin_frame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
  }
  // Renders over a cleared window and swaps; glFinish after the swap, so
  // that work the driver defers counts in the frame that made it.
  void present(ImVec4 clear = ImVec4(0.05f, 0.05f, 0.08f, 1)) {
    ImGui::Render();
    glViewport(0, 0, window_.width(), window_.height());
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window_.window());
    glFinish();
  }

 private:
  SdlWindow& window_;
  bool ready_ = false;
};

}  // namespace imgui_peer
