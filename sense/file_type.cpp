#include "sense/file_type.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <magic.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::sense {
namespace {

// libmagic, loaded the first time a start is to be told: most runs never
// need it, and it brings three compression libraries along.
struct MagicLibrary {
  decltype(&magic_open) open = nullptr;
  decltype(&magic_close) close = nullptr;
  decltype(&magic_getpath) getpath = nullptr;
  decltype(&magic_load_buffers) loadBuffers = nullptr;
  decltype(&magic_buffer) buffer = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const MagicLibrary* Magic() {
  static const std::optional<MagicLibrary> loaded = []() -> std::optional<MagicLibrary> {
    void* library = ::dlopen("libmagic.so.1", RTLD_NOW | RTLD_LOCAL);
    MagicLibrary magic;
    if (library == nullptr || !Find(library, "magic_open", magic.open) || !Find(library, "magic_close", magic.close) ||
        !Find(library, "magic_getpath", magic.getpath) || !Find(library, "magic_load_buffers", magic.loadBuffers) ||
        !Find(library, "magic_buffer", magic.buffer)) {
      return std::nullopt;
    }
    return magic;
  }();
  return loaded ? &*loaded : nullptr;
}

struct MagicClose {
  void operator()(magic_set* magic) const noexcept { Magic()->close(magic); }
};

// The compressed and encrypted kinds a user keeps, by their MIME type (a
// type that ends with '*' is a prefix).
struct Kind {
  std::string_view mimeType;
  bool longSignature;
};
constexpr std::array kRandomContentKinds = {
    Kind{"application/gzip", true},
    Kind{"application/x-gzip", true},
    Kind{"application/x-bzip2", true},
    Kind{"application/x-xz", true},
    Kind{"application/zstd", true},
    Kind{"application/x-lzip", true},
    Kind{"application/x-lz4", true},
    Kind{"application/x-7z-compressed", true},
    Kind{"application/x-rar", true},
    Kind{"application/vnd.rar", true},
    Kind{"application/zip", true},
    Kind{"application/java-archive", true},
    Kind{"application/epub+zip", true},
    Kind{"application/vnd.openxmlformats-officedocument.*", true},
    Kind{"application/vnd.oasis.opendocument.*", true},
    Kind{"application/vnd.android.package-archive", true},
    Kind{"application/vnd.ms-cab-compressed", true},
    Kind{"application/x-debian-package", true},
    Kind{"application/x-rpm", true},
    Kind{"application/pdf", true},
    Kind{"image/png", true},
    Kind{"image/jpeg", true},
    Kind{"image/gif", true},
    Kind{"image/webp", true},
    Kind{"image/heic", true},
    Kind{"image/heif", true},
    Kind{"image/avif", true},
    Kind{"image/tiff", true},
    Kind{"video/*", true},
    Kind{"audio/ogg", true},
    Kind{"audio/flac", true},
    Kind{"audio/x-flac", true},
    Kind{"audio/x-wav", true},
    Kind{"audio/x-m4a", true},
    Kind{"audio/mp4", true},
    Kind{"audio/mpeg", false},
    Kind{"audio/x-hx-aac-adts", false},
    Kind{"audio/x-mp4a-latm", false},
};

bool Matches(std::string_view pattern, std::string_view mimeType) {
  if (pattern.ends_with('*')) return mimeType.starts_with(pattern.substr(0, pattern.size() - 1));
  return mimeType == pattern;
}

// The compiled database, mapped: libmagic's own loading falls back to the
// text database when the compiled one cannot be opened, and says so on
// standard error, where only the program's own lines may appear.
class MappedDatabase {
 public:
  explicit MappedDatabase(const MagicLibrary& magic) : magic_(magic) {
    const char* paths = magic_.getpath(nullptr, 0);
    std::string_view list = paths != nullptr ? paths : "";
    while (!list.empty() && data_ == nullptr) {
      const std::size_t colon = list.find(':');
      std::string path(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
      if (!path.ends_with(".mgc")) path += ".mgc";
      Map(path);
    }
  }
  ~MappedDatabase() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  MappedDatabase(const MappedDatabase&) = delete;
  MappedDatabase& operator=(const MappedDatabase&) = delete;

  [[nodiscard]] bool Load(magic_set* magic) {
    if (data_ == nullptr) return false;
    void* buffers[] = {data_};
    std::size_t sizes[] = {size_};
    return magic_.loadBuffers(magic, buffers, sizes, 1) == 0;
  }

 private:
  void Map(const std::string& path) {
    const kernel::UniqueFd fd = kernel::OpenFile(path.c_str(), O_RDONLY | O_NOCTTY);
    struct stat status {};
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return;
    void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (data == MAP_FAILED) return;
    data_ = data;
    size_ = static_cast<std::size_t>(status.st_size);
  }

  const MagicLibrary& magic_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

std::string MimeTypeOf(std::span<const std::uint8_t> start) {
  constexpr int kFlags = MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_TAR |
                         MAGIC_NO_CHECK_ELF | MAGIC_NO_CHECK_JSON | MAGIC_NO_CHECK_CSV;
  const MagicLibrary* library = Magic();
  if (library == nullptr) return {};
  MappedDatabase database(*library);
  const std::unique_ptr<magic_set, MagicClose> magic(library->open(kFlags));
  if (!magic || !database.Load(magic.get())) return {};
  const char* type = library->buffer(magic.get(), start.data(), start.size());
  return type != nullptr ? std::string(type) : std::string();
}

KindFacts FactsOf(const std::string& mimeType) {
  for (const Kind& kind : kRandomContentKinds) {
    if (Matches(kind.mimeType, mimeType)) return {true, kind.longSignature};
  }
  return {};
}

}  // namespace cipherdesk::sense
