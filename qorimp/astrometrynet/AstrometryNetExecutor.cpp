/*
 * Builds the command lines of three astrometry.net tools and runs them through
 * CommandLineExecutor. image2xy lists the stars of an image, solve-field turns that list into a
 * job file, and astrometry-engine solves the job. Each step reads what the one before it wrote, so
 * the caller must keep that order. A running engine is stopped by a cancel file, whose name is
 * shared between threads under cancelMutex. With logging switched on, the commands and the tools'
 * output also go to a log file.
 */
#include "qorimp/AstrometryNetExecutor.h"

#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Astrometry";

// Six decimals and no exponent: 83.82208 becomes 83.822080.
std::string Fixed(double v) { return lumivex::text::format_c("%f", v); }

// The path in the standard quoted form: quotes around it, a backslash
// before every backslash and quote inside.
std::string QuotedPath(const fs::path& p) {
    std::string out = "\"";
    for (char c : p.string()) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

// The folder is only a default until SetInstallDir replaces it.
AstrometryNetExecutor::AstrometryNetExecutor() : installDir("/usr") {
    int log = 0;
    CRegistry::Read(kSection, "Log", 0, &log, CRegistry::TYPE_BOOL);
    if (log) {
        auto l = std::make_shared<lumivex::logging::Logger>(
            MakeLocalAppDataPath("/Orlenwick/lumivex/10.0", "astrometry.net.log"));
        // A log that cannot be opened is dropped, so a null logger means "no logging" in the
        // methods below and they need no other test.
        if (l->IsOpen()) logger = std::move(l);
    }
}

AstrometryNetExecutor::~AstrometryNetExecutor() = default;

bool AstrometryNetExecutor::RunImage2xy(const fs::path& image, int factor) {
    std::vector<fs::path> args;
    // Factors 0 and 1 mean full size and add no option; 2 adds "-d 2".
    if (factor > 1) {
        args.emplace_back("-d");
        args.emplace_back(std::to_string(factor));
    }
    // Lets image2xy replace a star list left by an earlier run instead of refusing.
    args.emplace_back("-O");
    args.push_back(image);
    return Execute(installDir / "bin" / "image2xy", args);
}

bool AstrometryNetExecutor::RunAugmentXylist(const fs::path& xyls, const fs::path& job, const std::string& sortColumn,
                                             const fs::path& solution, bool removeLines, bool uniformize) {
    return Augment(xyls, job, sortColumn, solution, nullptr, removeLines, uniformize);
}

bool AstrometryNetExecutor::RunAugmentXylist(const fs::path& xyls, const fs::path& job, const std::string& sortColumn,
                                             const fs::path& solution, double ra, double dec, double scale,
                                             double radius, bool removeLines, bool uniformize) {
    // Augment picks these by position: 2 is the scale and 3 the radius. Change the order in both
    // places or in neither.
    const double hint[4] = {ra, dec, scale, radius};
    return Augment(xyls, job, sortColumn, solution, hint, removeLines, uniformize);
}

// Both RunAugmentXylist overloads end here; a null hint means a search with no position or scale.
bool AstrometryNetExecutor::Augment(const fs::path& xyls, const fs::path& job, const std::string& sortColumn,
                                    const fs::path& solution, const double* hint, bool removeLines, bool uniformize) {
    std::string limit = "10";
    int stored = 10;
    if (CRegistry::Read(kSection, "CPULimit", 10, &stored, CRegistry::TYPE_INT))
        limit = std::to_string(std::min(stored, 5));

    // With --just-augment solve-field stops after writing the job file, so the solving is left to
    // RunAstrometryEngine.
    std::vector<fs::path> args{"--just-augment", "--overwrite", "--no-plots", "--axy", job};
    if (!sortColumn.empty()) {
        args.emplace_back("-s");
        args.emplace_back(sortColumn);
    }
    if (!solution.empty()) {
        args.emplace_back("-W");
        args.push_back(solution);
    }
    args.emplace_back("--cpulimit");
    args.emplace_back(limit);
    if (hint) {
        // The two factors widen the scale hint into a range: a hint of 2 with the defaults 0.5 and
        // 5 gives 1 to 10. As no unit option is passed, solve-field takes the bounds as field
        // width in degrees.
        double low = 0.5, high = 5.0;
        CRegistry::Read(kSection, "ScaleLow", 0.5, &low);
        CRegistry::Read(kSection, "ScaleHigh", 5.0, &high);
        args.emplace_back("--ra");
        args.emplace_back(Fixed(hint[0]));
        args.emplace_back("--dec");
        args.emplace_back(Fixed(hint[1]));
        args.emplace_back("--radius");
        args.emplace_back(Fixed(hint[3]));
        args.emplace_back("--scale-low");
        args.emplace_back(Fixed(hint[2] * low));
        args.emplace_back("--scale-high");
        args.emplace_back(Fixed(hint[2] * high));
    }
    // Removing lines and uniformizing are on by default in solve-field, so options are needed to
    // switch them off, not on.
    if (!removeLines) args.emplace_back("--no-remove-lines");
    if (!uniformize) {
        args.emplace_back("--uniformize");
        args.emplace_back("0");
    }
    // Without these the job names further output files beside the star
    // list, which nothing would remove.
    for (const char* option : {"--corr", "--match", "--rdls", "--solved", "--index-xyls", "--new-fits"}) {
        args.emplace_back(option);
        args.emplace_back("none");
    }
    args.push_back(xyls);
    return Execute(installDir / "bin" / "solve-field", args);
}

bool AstrometryNetExecutor::RunAstrometryEngine(const fs::path& job) {
    // For /tmp/a.axy this is /tmp/a.cancel, beside the job and with the same stem, so the caller's
    // clean-up can find it.
    fs::path cancel = job.parent_path() / job.stem();
    cancel += ".cancel";
    {
        // The lock covers only the set-up. Held during the engine run, it would make Cancel wait
        // until the engine had ended.
        std::lock_guard lock(cancelMutex);
        // The file an earlier, stopped run left would end this one at once.
        std::error_code ec;
        fs::remove(cancel, ec);
        strCancelFile = cancel.string();
        // A stop that came before the path was set found nothing to write.
        if (stopCheck && stopCheck()) WriteCancelFile();
    }
    return Execute(installDir / "bin" / "astrometry-engine", {job, "-C", cancel});
}

// The caller sets its stop flag first. If this gets the lock before the engine's set-up, there is
// no name yet and the set-up sees the flag; if after, the name is there to write.
void AstrometryNetExecutor::Cancel() {
    std::lock_guard lock(cancelMutex);
    WriteCancelFile();
}

// Call with cancelMutex held.
void AstrometryNetExecutor::WriteCancelFile() {
    if (strCancelFile.empty()) return;
    {
        std::ofstream f(strCancelFile, std::ios::out | std::ios::trunc);
        f << "1\n";
    }
    // Forgetting the name makes a second Cancel do nothing until the next engine run sets it
    // again.
    strCancelFile.clear();
}

// The quoting here is for the log text only; the base class gets the program and arguments as they
// are.
bool AstrometryNetExecutor::Execute(const fs::path& program, const std::vector<fs::path>& args) {
    if (logger) {
        logger->Debug("Exec: " + QuotedPath(program));
        std::string line = "Args: ";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) line += ' ';
            line += QuoteIfSpaced(args[i].string());
        }
        logger->Debug(line);
    }
    return CommandLineExecutor::Execute(program, args);
}

void AstrometryNetExecutor::OnOutput(const std::uint8_t* data, std::uint32_t size) {
    if (!logger) return;
    // The data has a length and no promised terminator, so the string is built from both.
    logger->Debug(std::string(reinterpret_cast<const char*>(data), size));
    std::lock_guard lock(logger->Mutex());
    // Flushed per chunk, so the log is up to date while a tool is still running.
    logger->Stream().flush();
}
