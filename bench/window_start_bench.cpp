// The time from a window program's start until its main window is mapped on
// the display, ours against a bare Qt Widgets window and against the least
// window that shows a text (text_window.cpp), in alternating runs on the
// same X server (scripts/bench.sh gives it a virtual one). The watcher
// asks the server for every window mapped on the root, so the figure is the
// server's own moment, not a guess from polling; the program is ended as
// soon as it is seen.
//
// Usage: cipherdesk_window_bench OURS BARE TEXT [RUNS]. Prints two rows of the
// figures' table (process_runs.h). Runs in a home of its own under /dev/shm.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/process_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts `program`, waits until the server maps a window of it that a window
// manager would manage (not a menu or tooltip), ends it; the seconds from the
// fork to the map.
double SecondsToMapped(Display* display, const std::string& program) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);  // nothing from earlier runs
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  double seconds = -1;
  while (seconds < 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  XSelectInput(display, DefaultRootWindow(display), NoEventMask);
  XSync(display, True);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace cipherdesk::bench;
  if (argc < 4) {
    std::fprintf(stderr, "usage: cipherdesk_window_bench OURS BARE TEXT [RUNS]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cipherdesk_window_bench: no display\n");
    return 1;
  }
  const fs::path home = fs::path("/dev/shm") / ("cipherdesk-bench-window-" + std::to_string(::getpid()));
  fs::create_directories(home / "data");
  fs::permissions(home, fs::perms::owner_all);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const std::string ours = fs::absolute(argv[1]).string();
  const std::string bare = fs::absolute(argv[2]).string();
  const std::string text = fs::absolute(argv[3]).string();
  const int runs = argc > 4 ? std::max(5, std::atoi(argv[4])) : 21;
  for (const std::string& program : {ours, bare, text}) {
    SecondsToMapped(display, program);  // the first start of each fills the caches
  }
  const Paired start = Alternate(
      runs, [&] { return SecondsToMapped(display, ours); }, [&] { return SecondsToMapped(display, bare); });
  PrintRow("window mapped after start", Milliseconds(start.ours),
           "a bare Qt Widgets window, same X server: " + Milliseconds(start.peer), Ratio(start.ratio), "keep ≤ 1.1");
  const Paired withText = Alternate(
      runs, [&] { return SecondsToMapped(display, ours); }, [&] { return SecondsToMapped(display, text); });
  PrintRow("window mapped after start", Milliseconds(withText.ours),
           "a bare window with a title and one text box, same X server: " + Milliseconds(withText.peer),
           Ratio(withText.ratio), "—");
  XCloseDisplay(display);
  fs::remove_all(home);
  return 0;
}
