/*
 * Gathers failed syncs from all threads in one mutex-guarded list, which TakeUnsynced empties and
 * then filters.
 */
#include "platform/kernel/unsynced_notes.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/kernel/fd_io.h"

namespace cipherdesk::kernel {
namespace {

std::mutex notesLock;
std::vector<Unsynced> notes;

}  // namespace

bool SyncMade(int folder, Unsynced::Kind kind, const std::string& path) noexcept {
  if (SyncToDisk(folder)) return true;
  NoteUnsynced(kind, path, errno);
  return false;
}

void NoteUnsynced(Unsynced::Kind kind, const std::string& path, int error) noexcept {
  try {
    const std::lock_guard<std::mutex> guard(notesLock);
    // The first note for a path wins: a later one with another errno is dropped while the first is
    // still listed.
    for (const Unsynced& note : notes) {
      if (note.path == path) return;
    }
    notes.push_back({kind, path, error});
  } catch (...) {
    // Only the warning is lost; what was made is in place all the same.
  }
}

std::vector<Unsynced> TakeUnsynced() {
  std::vector<Unsynced> taken;
  {
    const std::lock_guard<std::mutex> guard(notesLock);
    // The swap empties the shared list, so the lstat calls below run without the lock.
    taken.swap(notes);
  }
  std::erase_if(taken, [](const Unsynced& note) {
    struct stat status {};
    // Only ENOENT drops a note; after another failure, such as EACCES, the file may still exist.
    return ::lstat(note.path.c_str(), &status) != 0 && errno == ENOENT;
  });
  return taken;
}

}  // namespace cipherdesk::kernel
