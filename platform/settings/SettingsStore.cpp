#include "SettingsStore.h"

#include "HiveFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lumivex::settings {

using detail::KeyNode;

// --- Value ---

Value Value::String(std::string utf8) {
    Value v;
    v.type_ = ValueType::String;
    v.text_ = std::move(utf8);
    return v;
}

Value Value::DWord(std::uint32_t n) {
    Value v;
    v.type_ = ValueType::DWord;
    v.number_ = n;
    return v;
}

Value Value::QWord(std::uint64_t n) {
    Value v;
    v.type_ = ValueType::QWord;
    v.number_ = n;
    return v;
}

Value Value::Binary(std::vector<std::uint8_t> bytes) {
    Value v;
    v.type_ = ValueType::Binary;
    v.bytes_ = std::move(bytes);
    return v;
}

std::vector<std::uint8_t> Value::RawData() const {
    std::vector<std::uint8_t> out;
    switch (type_) {
        case ValueType::String: {
            const std::u16string u = Utf8ToUtf16(text_);
            out.reserve((u.size() + 1) * 2);
            for (const char16_t c : u) {
                out.push_back(static_cast<std::uint8_t>(c & 0xFF));
                out.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            out.push_back(0);
            out.push_back(0);
            break;
        }
        case ValueType::DWord:
        case ValueType::QWord: {
            const int n = type_ == ValueType::DWord ? 4 : 8;
            for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(number_ >> (8 * i)));
            break;
        }
        case ValueType::Binary: out = bytes_; break;
    }
    return out;
}

// --- Hive ---

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    explicit FileId(const struct stat& st)
        : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
    bool operator==(const FileId& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The exclusive lock of a hive's read-modify-write, held for the object's life.
class FileLock {
public:
    explicit FileLock(const fs::path& lockFile) {
        UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!fd) return;
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return;
        }
        fd_ = std::move(fd);
    }
    explicit operator bool() const noexcept { return static_cast<bool>(fd_); }

private:
    UniqueFd fd_;  // closing the descriptor releases the lock
};

bool ReadAll(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The key below root named by path, or null.
const KeyNode* FindKey(const KeyNode& root, std::string_view path) {
    std::vector<std::string_view> parts;
    if (!detail::SplitKeyPath(path, parts)) return nullptr;
    const KeyNode* node = &root;
    for (const std::string_view p : parts) {
        node = node->Child(p);
        if (!node) return nullptr;
    }
    return node;
}

KeyNode* FindKey(KeyNode& root, std::string_view path) {
    return const_cast<KeyNode*>(FindKey(static_cast<const KeyNode&>(root), path));
}

}  // namespace

struct Hive::Impl {
    fs::path file;
    Access access;

    std::mutex mutex;
    KeyNode tree;
    UniqueFd parsed;                     // the file tree came from; keeps its inode in use
    std::optional<FileId> id;            // identity of `parsed`
    bool unreadable = false;             // the file exists but could not be read
    std::optional<DamagedFile> damaged;  // not yet handed on

    Impl(fs::path f, Access a) : file(std::move(f)), access(a) {}

    fs::path LockPath() const { return fs::path(file.native() + ".lock"); }

    void Forget() {
        tree = KeyNode{};
        parsed.reset();
        id.reset();
    }

    // Brings tree up to date with the file. Called with `mutex` held;
    // `locked` tells whether the caller also holds the file lock.
    void Refresh(bool locked) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            Forget();
            unreadable = !missing;
            return;
        }
        if (parsed && id && *id == FileId(st)) return;
        Load(locked);
    }

    void Load(bool locked) {
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        std::string text;
        if (!fd || ::fstat(fd.get(), &st) != 0 || !ReadAll(fd.get(), text)) {
            const bool missing = !fd && errno == ENOENT;
            Forget();
            unreadable = !missing;
            return;
        }
        KeyNode root;
        std::string error;
        if (detail::ParseHive(text, root, error)) {
            tree = std::move(root);
            parsed = std::move(fd);
            id = FileId(st);
            unreadable = false;
            return;
        }
        if (access == Access::ReadOnly) {
            std::fprintf(stderr, "lumivex: settings file %s cannot be parsed (%s); it is ignored\n", file.c_str(),
                         error.c_str());
            damaged = DamagedFile{file, {}, error};
            // Keep its identity so that the message comes once per version.
            tree = KeyNode{};
            parsed = std::move(fd);
            id = FileId(st);
            unreadable = false;
            return;
        }
        if (!locked) {
            // Moving the file aside must not race with another process's
            // write, so look again under the lock.
            FileLock lock(LockPath());
            if (lock) {
                Refresh(true);
                return;
            }
        }
        MoveAside(error, std::move(fd), st);
    }

    void MoveAside(const std::string& error, UniqueFd fd, const struct stat& st) {
        const std::string base = file.native() + ".damaged-" + Timestamp();
        std::string aside = base;
        std::error_code ec;
        for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "." + std::to_string(n);
        if (::rename(file.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "lumivex: settings file %s cannot be parsed (%s); kept as %s, defaults apply\n",
                         file.c_str(), error.c_str(), aside.c_str());
            damaged = DamagedFile{file, aside, error};
            Forget();
            unreadable = false;
            return;
        }
        std::fprintf(stderr,
                     "lumivex: settings file %s cannot be parsed (%s) nor moved aside (%s); defaults apply and "
                     "settings are not saved\n",
                     file.c_str(), error.c_str(), std::strerror(errno));
        damaged = DamagedFile{file, {}, error};
        // Keep its identity so that the message comes once per version.
        tree = KeyNode{};
        parsed = std::move(fd);
        id = FileId(st);
        unreadable = true;
    }

    // One read-modify-write of the file. `change` returns Ok when it changed
    // the tree it was given.
    Status Modify(const std::function<Status(KeyNode&)>& change) {
        if (access == Access::ReadOnly) return Status::ReadOnly;
        std::lock_guard guard(mutex);
        const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return Status::IoError;
        FileLock lock(LockPath());
        if (!lock) return Status::IoError;
        Refresh(true);
        if (unreadable) return Status::IoError;

        KeyNode next = tree;
        const Status s = change(next);
        if (s != Status::Ok) return s;
        const std::string text = detail::SerializeHive(next);
        // A change that leaves the hive as it is costs no write: settings
        // objects store every value they hold when they go, and each write
        // waits for two flushes to disk.
        if (struct stat present{}; ::stat(file.c_str(), &present) == 0 && text == detail::SerializeHive(tree))
            return Status::Ok;
        // The rename would replace a file the user may not write, as the
        // folder allows it; it is refused and kept, as every save does.
        if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) return Status::ReadOnly;

        std::string tmpl = (dir / ("." + file.filename().native() + ".tmp-XXXXXX")).native();
        UniqueFd out(::mkostemp(tmpl.data(), O_CLOEXEC));
        if (!out) return Status::IoError;
        struct stat old {};
        const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
        if (::fchmod(out.get(), mode) != 0 || !WriteAll(out.get(), text) || ::fsync(out.get()) != 0 ||
            ::rename(tmpl.c_str(), file.c_str()) != 0) {
            ::unlink(tmpl.c_str());
            return Status::IoError;
        }
        // The rename is durable only once the folder is on disk too.
        if (UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); d) ::fsync(d.get());

        tree = std::move(next);
        unreadable = false;
        // The identity is taken after the rename, which may change the
        // inode's times; without one the next read parses the file again.
        struct stat st {};
        if (::fstat(out.get(), &st) == 0) {
            parsed = std::move(out);
            id = FileId(st);
        } else {
            parsed.reset();
            id.reset();
        }
        return Status::Ok;
    }

    template <class F>
    auto WithTree(F&& f) {
        std::lock_guard guard(mutex);
        Refresh(false);
        return f(static_cast<const KeyNode&>(tree));
    }
};

Hive::Hive(fs::path file, Access access) : impl_(std::make_unique<Impl>(std::move(file), access)) {}

std::optional<DamagedFile> Hive::TakeDamagedFile() {
    std::lock_guard guard(impl_->mutex);
    impl_->Refresh(false);
    return std::exchange(impl_->damaged, std::nullopt);
}
Hive::~Hive() = default;

const fs::path& Hive::file() const noexcept { return impl_->file; }
Hive::Access Hive::access() const noexcept { return impl_->access; }

bool Hive::KeyExists(std::string_view key) const {
    return impl_->WithTree([&](const KeyNode& root) { return FindKey(root, key) != nullptr; });
}

std::optional<Value> Hive::QueryValue(std::string_view key, std::string_view name) const {
    return impl_->WithTree([&](const KeyNode& root) -> std::optional<Value> {
        const KeyNode* node = FindKey(root, key);
        if (!node) return std::nullopt;
        const detail::ValueEntry* v = node->FindValue(name);
        if (!v) return std::nullopt;
        return v->value;
    });
}

std::vector<std::string> Hive::EnumKeys(std::string_view key) const {
    return impl_->WithTree([&](const KeyNode& root) {
        std::vector<std::string> names;
        if (const KeyNode* node = FindKey(root, key))
            for (const KeyNode& c : node->children) names.push_back(c.name);
        return names;
    });
}

std::vector<std::pair<std::string, Value>> Hive::EnumValues(std::string_view key) const {
    return impl_->WithTree([&](const KeyNode& root) {
        std::vector<std::pair<std::string, Value>> values;
        if (const KeyNode* node = FindKey(root, key))
            for (const detail::ValueEntry& v : node->values) values.emplace_back(v.name, v.value);
        return values;
    });
}

namespace {

// The key named by path, created with any missing keys above it.
KeyNode* CreatePath(KeyNode& root, std::string_view path) {
    std::vector<std::string_view> parts;
    if (!detail::SplitKeyPath(path, parts)) return nullptr;
    KeyNode* node = &root;
    for (const std::string_view p : parts) node = &node->ChildOrCreate(p);
    return node;
}

// Splits path into its parent's path and its last part; false for the root
// or a malformed path.
bool SplitParent(std::string_view path, std::string& parent, std::string& last) {
    std::vector<std::string_view> parts;
    if (!detail::SplitKeyPath(path, parts) || parts.empty()) return false;
    parent.clear();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (i) parent += '\\';
        parent += parts[i];
    }
    last = std::string(parts.back());
    return true;
}

}  // namespace

Status Hive::CreateKey(std::string_view key) {
    return impl_->Modify([&](KeyNode& root) { return CreatePath(root, key) ? Status::Ok : Status::InvalidName; });
}

Status Hive::SetValue(std::string_view key, std::string_view name, const Value& value) {
    return impl_->Modify([&](KeyNode& root) {
        KeyNode* node = CreatePath(root, key);
        if (!node) return Status::InvalidName;
        node->SetValue(name, value);
        return Status::Ok;
    });
}

Status Hive::DeleteValue(std::string_view key, std::string_view name) {
    return impl_->Modify([&](KeyNode& root) {
        KeyNode* node = FindKey(root, key);
        return node && node->EraseValue(name) ? Status::Ok : Status::NotFound;
    });
}

Status Hive::DeleteKey(std::string_view key) {
    return impl_->Modify([&](KeyNode& root) {
        std::string parentPath, last;
        if (!SplitParent(key, parentPath, last)) return Status::InvalidName;
        KeyNode* parent = FindKey(root, parentPath);
        KeyNode* node = parent ? parent->Child(last) : nullptr;
        if (!node) return Status::NotFound;
        if (!node->children.empty()) return Status::HasSubkeys;
        parent->EraseChild(last);
        return Status::Ok;
    });
}

Status Hive::DeleteTree(std::string_view key) {
    return impl_->Modify([&](KeyNode& root) {
        std::string parentPath, last;
        if (!SplitParent(key, parentPath, last)) return Status::InvalidName;
        KeyNode* parent = FindKey(root, parentPath);
        return parent && parent->EraseChild(last) ? Status::Ok : Status::NotFound;
    });
}

Status Hive::RenameKey(std::string_view key, std::string_view newName) {
    return impl_->Modify([&](KeyNode& root) {
        std::string parentPath, last;
        std::vector<std::string_view> parts;
        if (!SplitParent(key, parentPath, last) || !detail::SplitKeyPath(newName, parts) || parts.size() != 1 ||
            parts[0] != newName)
            return Status::InvalidName;
        KeyNode* parent = FindKey(root, parentPath);
        KeyNode* node = parent ? parent->Child(last) : nullptr;
        if (!node) return Status::NotFound;
        if (detail::Fold(last) != detail::Fold(newName) && parent->Child(newName)) return Status::Exists;
        const auto at = parent->children.begin() + (node - parent->children.data());
        KeyNode moved = std::move(*at);
        parent->children.erase(at);
        moved.Rename(newName);
        parent->ChildOrCreate(newName) = std::move(moved);
        return Status::Ok;
    });
}

// --- Process-wide hives ---

namespace {

fs::path FromEnv(const char* var) {
    const char* v = std::getenv(var);
    return v && *v ? fs::path(v) : fs::path();
}

}  // namespace

fs::path DefaultUserFile() {
    if (fs::path p = FromEnv("LUMIVEX_SETTINGS_USER"); !p.empty()) return p;
    fs::path config = FromEnv("XDG_CONFIG_HOME");
    if (config.empty() || config.is_relative()) {
        fs::path home = FromEnv("HOME");
        if (home.empty()) {
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
        }
        config = home / ".config";
    }
    return config / "Orlenwick" / "Lumivex" / "registry.txt";
}

fs::path DefaultMachineFile() {
    if (fs::path p = FromEnv("LUMIVEX_SETTINGS_MACHINE"); !p.empty()) return p;
    return fs::path("/etc/xdg/Orlenwick/Lumivex/registry.txt");
}

Hive& UserHive() {
    static Hive hive(DefaultUserFile(), Hive::Access::ReadWrite);
    return hive;
}

Hive& MachineHive() {
    static Hive hive(DefaultMachineFile(), Hive::Access::ReadOnly);
    return hive;
}

}  // namespace lumivex::settings
