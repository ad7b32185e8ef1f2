#pragma once
// The fake server's WebSocket controls over HTTP, as `quorin-fake-server
// ctl` sends them: push or queue a frame, make the open sockets silent, drop
// them.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dravik_quorin/api/http.hpp"
#include "dravik_quorin/testing/await_task.hpp"

namespace dravik_quorin::testing {

// POST /_fake/ws/<control>; a refused control fails the test.
inline void ws_control(const std::string& base_url, const std::string& control, std::optional<std::string> body = {}) {
  static const api::HttpClient http;
  api::HttpRequest request;
  request.method = "POST";
  request.url = base_url + "/_fake/ws/" + control;
  request.body = std::move(body);
  auto answer = await_task(http.send(std::move(request)), std::chrono::seconds(5));
  if (!answer || !*answer || (*answer)->status != 204) ADD_FAILURE() << "control " << control << " refused";
}

// A text frame to every open socket, or (queue) to each later one.
inline void ws_push(const std::string& base_url, std::string text) {
  ws_control(base_url, "push?kind=text", std::move(text));
}
inline void ws_queue(const std::string& base_url, std::string text) {
  ws_control(base_url, "queue?kind=text", std::move(text));
}

}  // namespace dravik_quorin::testing
