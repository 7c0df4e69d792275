// The settings store under the settings library: the hive file format, key
// tree operations, damaged files, atomic replacement and several processes
// writing one hive.
#include "HiveFormat.h"
#include "SettingsFixture.h"
#include "TestSupport.h"
#include "WriteFailures.h"

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;
using settings::Hive;
using settings::Status;
using settings::Value;

// A hive in a fresh folder of its own.
struct ScratchHive {
    fs::path dir = MakeTempDir("hive");
    fs::path file = dir / "registry.txt";
    Hive hive{file, Hive::Access::ReadWrite};

    // Files in the folder other than the hive and its lock file.
    std::vector<std::string> Strays() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename();
            if (n != "registry.txt" && n != "registry.txt.lock") out.push_back(n);
        }
        return out;
    }
};

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(SettingsStore, EveryValueRoundTripsThroughTheFile) {
    ScratchHive s;
    const std::vector<std::pair<std::string, Value>> values = {
        {"plain", Value::String("text")},
        {"empty", Value::String("")},
        {"newlines", Value::String("a\nb\r\nc")},
        {"syntax", Value::String("[x]=\"y\" \\ # ; sz:\"z\"")},
        {"blanks", Value::String("  both ends  ")},
        {"utf8", Value::String("\xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x94\xAD")},
        {"bad utf8", Value::String("\xFF\xC3(\xE2\x82")},
        {"nul", Value::String(std::string("a\0b", 3))},
        {"controls", Value::String("\x01\x1F\x7F\t")},
        {"dword", Value::DWord(4294967295u)},
        {"qword", Value::QWord(18446744073709551615ULL)},
        {"binary", Value::Binary({0x00, 0xFF, 0x7F, 0x80})},
        {"empty binary", Value::Binary({})},
        {"name = with \"quotes\"\n", Value::DWord(1)},
        {"", Value::String("default value")},
    };
    for (const auto& [name, v] : values) ASSERT_EQ(s.hive.SetValue("Root\\Sub key\\[odd] name", name, v), Status::Ok);

    // A second hive object on the file parses it afresh.
    const Hive reader(s.file, Hive::Access::ReadOnly);
    for (const auto& [name, v] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reader.QueryValue("Root\\Sub key\\[odd] name", name), v);
    }
    EXPECT_EQ(reader.EnumValues("root\\sub key\\[ODD] name").size(), values.size());
}

TEST(SettingsStore, KeysCompareWithoutCaseAndKeepTheirSpelling) {
    ScratchHive s;
    ASSERT_EQ(s.hive.SetValue("Software\\Orlenwick\\Lumivex", "Value", Value::String("1")), Status::Ok);
    ASSERT_EQ(s.hive.SetValue("SOFTWARE\\orlenwick\\Other", "value", Value::String("2")), Status::Ok);
    EXPECT_EQ(s.hive.EnumKeys(""), std::vector<std::string>{"Software"});
    EXPECT_EQ(s.hive.EnumKeys("software\\ORLENWICK"), (std::vector<std::string>{"Lumivex", "Other"}));
    EXPECT_EQ(s.hive.QueryValue("software\\orlenwick\\lumivex", "VALUE"), Value::String("1"));
    // Doubled and trailing separators name the same key.
    EXPECT_TRUE(s.hive.KeyExists("Software\\\\Orlenwick\\Lumivex\\"));
    EXPECT_EQ(s.hive.SetValue("Bad\x01Key", "v", Value::DWord(1)), Status::InvalidName);
}

TEST(SettingsStore, TreeOperations) {
    ScratchHive s;
    ASSERT_EQ(s.hive.SetValue("A\\B\\C", "v", Value::DWord(1)), Status::Ok);
    ASSERT_EQ(s.hive.CreateKey("A\\D"), Status::Ok);
    EXPECT_EQ(s.hive.DeleteKey("A\\B"), Status::HasSubkeys);
    EXPECT_EQ(s.hive.RenameKey("A\\B", "D"), Status::Exists);
    EXPECT_EQ(s.hive.RenameKey("A\\B", "X\\Y"), Status::InvalidName);
    EXPECT_EQ(s.hive.RenameKey("A\\B", "b2"), Status::Ok);
    EXPECT_EQ(s.hive.QueryValue("A\\B2\\C", "v"), Value::DWord(1));
    EXPECT_EQ(s.hive.RenameKey("A\\b2", "B2"), Status::Ok);  // a change of case only
    EXPECT_EQ(s.hive.EnumKeys("A"), (std::vector<std::string>{"B2", "D"}));
    EXPECT_EQ(s.hive.DeleteValue("A\\B2\\C", "v"), Status::Ok);
    EXPECT_EQ(s.hive.DeleteValue("A\\B2\\C", "v"), Status::NotFound);
    EXPECT_EQ(s.hive.DeleteKey("A\\D"), Status::Ok);
    EXPECT_EQ(s.hive.DeleteTree("A\\B2"), Status::Ok);
    EXPECT_EQ(s.hive.DeleteTree("A\\B2"), Status::NotFound);
    EXPECT_EQ(s.hive.DeleteTree(""), Status::InvalidName);
    EXPECT_TRUE(s.hive.KeyExists("A"));
    EXPECT_TRUE(s.hive.EnumKeys("A").empty());
    // Empty keys persist.
    EXPECT_TRUE(Hive(s.file, Hive::Access::ReadOnly).KeyExists("A"));
}

TEST(SettingsStore, AnUnchangedValueIsNotWrittenAgain) {
    ScratchHive s;
    ASSERT_EQ(s.hive.SetValue("Software\\A", "n", Value::DWord(1)), Status::Ok);
    struct stat before {};
    ASSERT_EQ(::stat(s.file.c_str(), &before), 0);
    // The same value again leaves the very file in place; another value
    // replaces it, and so does the same value once the file has gone.
    ASSERT_EQ(s.hive.SetValue("Software\\A", "n", Value::DWord(1)), Status::Ok);
    struct stat same {};
    ASSERT_EQ(::stat(s.file.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    ASSERT_EQ(s.hive.SetValue("Software\\A", "n", Value::String("1")), Status::Ok);
    struct stat changed {};
    ASSERT_EQ(::stat(s.file.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    fs::remove(s.file);
    ASSERT_EQ(s.hive.SetValue("Software\\A", "n", Value::String("1")), Status::Ok);
    const Hive reread(s.file, Hive::Access::ReadOnly);
    EXPECT_EQ(reread.QueryValue("Software\\A", "n"), Value::String("1"));
}

TEST(SettingsStore, ReadOnlyHivesRefuseChanges) {
    ScratchHive s;
    ASSERT_EQ(s.hive.SetValue("K", "v", Value::DWord(1)), Status::Ok);
    const std::string before = FileText(s.file);
    Hive ro(s.file, Hive::Access::ReadOnly);
    EXPECT_EQ(ro.SetValue("K", "v", Value::DWord(2)), Status::ReadOnly);
    EXPECT_EQ(ro.DeleteTree("K"), Status::ReadOnly);
    EXPECT_EQ(FileText(s.file), before);
}

// A hive file the user may not write, in a folder where the replacing
// rename would pass: changes are refused and the file stays as it is. As
// root every file is writable, so the changes run in a child with another
// user's ids.
TEST(SettingsStore, AFileTheUserMayNotWriteIsRefusedAndKept) {
    ScratchHive made;
    ASSERT_EQ(made.hive.SetValue("K", "v", Value::DWord(1)), Status::Ok);
    std::string name = (fs::temp_directory_path() / "lumivex-hive-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const fs::path dir = name;
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const fs::path file = dir / "registry.txt";
    const std::string before = FileText(made.file);
    WriteFile(file, before);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!lumivex::test::BecomeOtherUser()) _exit(2);
        Hive hive(file, Hive::Access::ReadWrite);
        const bool refused = hive.SetValue("K", "v", Value::DWord(2)) == Status::ReadOnly &&
                             hive.CreateKey("New") == Status::ReadOnly && hive.DeleteTree("K") == Status::ReadOnly &&
                             hive.QueryValue("K", "v") == Value::DWord(1);
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a change was not refused, 2: no other user";
    EXPECT_EQ(FileText(file), before);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "registry.txt.lock") left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"registry.txt"});
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(SettingsStore, ChangesOfOtherWritersAreSeen) {
    ScratchHive s;
    Hive other(s.file, Hive::Access::ReadWrite);
    for (std::uint32_t i = 0; i < 50; ++i) {
        // Same-sized files written in quick succession: only the identity of
        // the replaced file tells them apart.
        ASSERT_EQ(other.SetValue("K", "v", Value::DWord(i % 10)), Status::Ok);
        ASSERT_EQ(s.hive.QueryValue("K", "v"), Value::DWord(i % 10)) << i;
    }
    ASSERT_EQ(s.hive.SetValue("K", "w", Value::DWord(1)), Status::Ok);
    EXPECT_EQ(other.QueryValue("K", "v"), Value::DWord(9));
    EXPECT_EQ(other.QueryValue("K", "w"), Value::DWord(1));
}

TEST(SettingsStore, HandWrittenFilesParse) {
    const char* const texts[] = {
        "",
        "# only a comment\n; and another\n\n",
        "\xEF\xBB\xBF[K]\r\n\"v\"=dword:1\r\n",
        "  [K]  \n  \"v\" = dword:1  \n",
        "[K]\n\"v\"=dword:0\n[K]\n\"v\"=dword:1\n",  // a repeated key merges; the later value wins
        "[K\\]\n\"v\"=dword:1\n",
        "[k]\n\"v\"=binary:\n\"v\"=dword:1\n",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        settings::detail::KeyNode root;
        std::string error;
        ASSERT_TRUE(settings::detail::ParseHive(t, root, error)) << error;
        const settings::detail::KeyNode* k = root.Child("K");
        if (k) {
            ASSERT_NE(k->FindValue("V"), nullptr);
            EXPECT_EQ(k->FindValue("V")->value, Value::DWord(1));
        }
    }
}

TEST(SettingsStore, MalformedFilesAreRejected) {
    const char* const texts[] = {
        "\"v\"=dword:1\n",                // a value before any key
        "[K\n",                           // unterminated key line
        "[K]\nv=dword:1\n",               // unquoted name
        "[K]\n\"v\"dword:1\n",            // no '='
        "[K]\n\"v\"=int:1\n",             // unknown type
        "[K]\n\"v\"=dword:4294967296\n",  // out of range
        "[K]\n\"v\"=dword:-1\n",
        "[K]\n\"v\"=qword:1x\n",
        "[K]\n\"v\"=binary:abc\n",  // odd digit count
        "[K]\n\"v\"=binary:zz\n",
        "[K]\n\"v\"=sz:\"open\n",     // unterminated text
        "[K]\n\"v\"=sz:\"a\\q\"\n",   // unknown escape
        "[K]\n\"v\"=sz:\"a\\x4\"\n",  // short \x escape
        "[K]\n\"v\"=sz:\"a\" tail\n",
        "[K]\n\"v\"=sz:unquoted\n",
        "[K\x01]\n",  // control character in a key name
        "[K]\ngarbage\n",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        settings::detail::KeyNode root;
        std::string error;
        EXPECT_FALSE(settings::detail::ParseHive(t, root, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SettingsStore, ADamagedFileIsKeptAsideAndDefaultsApply) {
    ScratchHive s;
    const std::string damaged = "[Software\\Orlenwick]\n\"Important\"=sz:\"unterminated\n";
    WriteFile(s.file, damaged);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.hive.QueryValue("Software\\Orlenwick", "Important"));
    const std::string message = testing::internal::GetCapturedStderr();

    const std::vector<std::string> strays = s.Strays();
    ASSERT_EQ(strays.size(), 1u);
    EXPECT_EQ(strays[0].rfind("registry.txt.damaged-", 0), 0u) << strays[0];
    EXPECT_EQ(FileText(s.dir / strays[0]), damaged);
    EXPECT_NE(message.find(strays[0]), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(s.file));
    // Handed on once for the user's window, naming the kept copy.
    const std::optional<settings::DamagedFile> told = s.hive.TakeDamagedFile();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->file, s.file);
    EXPECT_EQ(told->keptAs, s.dir / strays[0]);
    EXPECT_FALSE(told->reason.empty());
    EXPECT_FALSE(s.hive.TakeDamagedFile());

    // New settings go into a new file; the damaged one stays as it was.
    ASSERT_EQ(s.hive.SetValue("Software\\Orlenwick", "New", Value::DWord(1)), Status::Ok);
    EXPECT_EQ(Hive(s.file, Hive::Access::ReadOnly).QueryValue("Software\\Orlenwick", "New"), Value::DWord(1));
    EXPECT_EQ(FileText(s.dir / strays[0]), damaged);
    // The sound file gives nothing to tell, even when nothing read it yet.
    EXPECT_FALSE(s.hive.TakeDamagedFile());
    ScratchHive fresh;
    WriteFile(fresh.file, "not a settings file\n");
    testing::internal::CaptureStderr();
    const std::optional<settings::DamagedFile> first = fresh.hive.TakeDamagedFile();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->keptAs.parent_path(), fresh.dir);
    EXPECT_TRUE(fs::exists(first->keptAs));
}

TEST(SettingsStore, AWriteNeverReplacesADamagedFile) {
    ScratchHive s;
    const std::string damaged = "not a settings file\n";
    WriteFile(s.file, damaged);
    testing::internal::CaptureStderr();
    ASSERT_EQ(s.hive.SetValue("K", "v", Value::DWord(1)), Status::Ok);
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> strays = s.Strays();
    ASSERT_EQ(strays.size(), 1u);
    EXPECT_EQ(FileText(s.dir / strays[0]), damaged);
}

TEST(SettingsStore, ADamagedMachineFileIsIgnoredInPlace) {
    ScratchHive s;
    const std::string damaged = "[K]\n\"v\"=dword:x\n";
    WriteFile(s.file, damaged);
    const Hive machine(s.file, Hive::Access::ReadOnly);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(machine.KeyExists("K"));
    EXPECT_FALSE(machine.KeyExists("K"));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(FileText(s.file), damaged);
    EXPECT_TRUE(s.Strays().empty());
    // Reported once, not on every read.
    EXPECT_EQ(message.find("cannot be parsed"), message.rfind("cannot be parsed"));
    EXPECT_NE(message.find("cannot be parsed"), std::string::npos);
}

TEST(SettingsStore, AFailedWriteLeavesTheOldFileWhole) {
    ScratchHive s;
    ASSERT_EQ(s.hive.SetValue("K", "small", Value::String("kept")), Status::Ok);
    const std::string before = FileText(s.file);
    ASSERT_LT(before.size(), 1024u);

    // A child whose file-size limit cuts the new file short.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Status st = s.hive.SetValue("K", "big", Value::String(std::string(8000, 'x')));
        _exit(st == Status::IoError ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut write was not reported as failed";
    EXPECT_EQ(FileText(s.file), before);
    EXPECT_TRUE(s.Strays().empty());
    EXPECT_EQ(s.hive.QueryValue("K", "small"), Value::String("kept"));
    EXPECT_FALSE(s.hive.QueryValue("K", "big"));
}

// A scratch folder for tests that flush many files: on tmpfs when there is
// one, where fsync costs nothing, else below the run's folder.
fs::path FlushFriendlyDir() {
    char tmpl[] = "/dev/shm/lumivex-test-XXXXXX";
    if (mkdtemp(tmpl)) return tmpl;
    return MakeTempDir("flush");
}

// Two processes each write 1000 different values into one hive while this
// one keeps reading it; none may be lost, and no reader may ever see a
// partial file (a reader would move it aside as damaged).
TEST(SettingsProcesses, ConcurrentWritersLoseNothing) {
    constexpr int kValues = 1000;
    const fs::path dir = FlushFriendlyDir();
    const fs::path file = dir / "registry.txt";
    const char* const prefixes[] = {"a", "b"};
    std::vector<pid_t> children;
    for (const char* prefix : prefixes) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Hive hive(file, Hive::Access::ReadWrite);
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = std::string(prefix) + std::to_string(i);
                failures += hive.SetValue("Software\\Processes", name, Value::String(prefix + std::to_string(i * 7))) !=
                            Status::Ok;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    Hive reader(file, Hive::Access::ReadWrite);
    int reads = 0;
    for (bool running = true; running; ++reads) {
        reader.EnumValues("Software\\Processes");
        running = false;
        for (const pid_t pid : children) running |= waitpid(pid, nullptr, WNOHANG) == 0;
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int missing = 0;
    for (const char* prefix : prefixes) {
        for (int i = 0; i < kValues; ++i) {
            const auto v = reader.QueryValue("Software\\Processes", std::string(prefix) + std::to_string(i));
            missing += !v || v->text() != prefix + std::to_string(i * 7);
        }
    }
    EXPECT_EQ(missing, 0);
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        EXPECT_TRUE(n == "registry.txt" || n == "registry.txt.lock") << n;
    }
    EXPECT_GT(reads, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lumivex::test
