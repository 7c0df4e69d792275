// Calls members of the processing image on float32 planes read from files
// and writes the results, for the numpy models of check_zyl_image.py.
//
// Usage: zyl_image_runner <policy> <block KB> <limit MB> <swap folder> <command> <arguments>
//   policy 0: fixed-size blocks (with a small block and limit they swap),
//   1: one block per plane.
// Planes: "<file>:<W>:<H>:<P>", float32 little-endian, plane after plane,
// row after row. Levels: "min,max/min,max/..." one pair per plane.
// Commands:
//   reads <plane> <levels> <queries> <out>  one result line per query line
//   paste <dst plane> <src plane> <l> <t> <r> <b> <out>   (b = "none": null rectangle)
//   crop <plane> <l> <t> <r> <b> <out>
//   blt <dst plane> <dst levels> <src plane> <src levels> <dx> <dy> <w> <h> <sx> <sy> <convert> <out>
//   lift <plane> <count> <out>
// Exit 0 on success; 2 on a usage or file error; 3 when an operation gave
// no result.
#include "qorimg/ZylImage.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each image that Load makes takes this manager, so main sets it before calling Run. The images
// are locals of Run and are gone before this pointer is released at program end.
std::shared_ptr<CVmManager> g_manager;

// Defaults of 0 are overwritten by ParsePlane, which does not check the sizes themselves.
struct PlaneArg {
    std::string file;
    int w = 0, h = 0, p = 0;
};

// Splits at colons, so "a.raw:4:3:2" gives file a.raw, w 4, h 3, p 2, and a file name with a colon
// in it cannot be given. A size that is not a number makes stoi throw, which main turns into exit
// code 2.
PlaneArg ParsePlane(const std::string& text) {
    PlaneArg a;
    std::stringstream s(text);
    std::string part;
    std::getline(s, a.file, ':');
    std::getline(s, part, ':');
    a.w = std::stoi(part);
    std::getline(s, part, ':');
    a.h = std::stoi(part);
    std::getline(s, part, ':');
    a.p = std::stoi(part);
    return a;
}

// Reads the file strictly in order, plane by plane and row by row, with no header skipped. Bytes
// after the last expected row are ignored; too few bytes throw.
std::unique_ptr<CZylImage> Load(const std::string& text) {
    const PlaneArg a = ParsePlane(text);
    std::ifstream in(a.file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + a.file);
    auto image = std::make_unique<CZylImage>(g_manager, DataTypeReal32, a.w, a.h, a.p, 1.0, 0.0, 1);
    // One row is buffered here, so a short read is noticed before the image's own memory is
    // touched.
    std::vector<float> line(static_cast<std::size_t>(a.w));
    for (int p = 0; p < a.p; ++p)
        for (int y = 0; y < a.h; ++y) {
            in.read(reinterpret_cast<char*>(line.data()), std::streamsize(line.size() * sizeof(float)));
            if (!in) throw std::runtime_error("short file " + a.file);
            // The pin is declared inside the loop and so lives for one row. The row pointer may be
            // used only while it exists, because blocks can be swapped.
            CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
            float* row = image->GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            std::copy(line.begin(), line.end(), row);
        }
    // Gives each plane the level range 0 to 1 once its pixels are in. Commands that take a levels
    // argument replace it through SetLevels; paste, crop and lift keep it.
    for (int p = 0; p < a.p; ++p) image->SetLevel(p, 0.0, 1.0);
    return image;
}

// Writes the bare float rows in the order Load reads them, so an output file can serve as an input
// plane with the same sizes.
void Save(const CZylImage& image, const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            const float* row = image.GetImageAdr(0, y, p, CZylImage::ModeReadLock, pin);
            out.write(reinterpret_cast<const char*>(row), std::streamsize(sizeof(float) * image.GetWidth()));
        }
    // A failed open or write leaves the stream in its failed state and turns later writes into
    // no-ops, so one test after the loops is enough to notice either.
    if (!out) throw std::runtime_error("cannot write " + file);
}

// The text "0,1/10,200" sets plane 0 to 0..1 and plane 1 to 10..200. Planes beyond the last pair
// keep the range Load gave them.
void SetLevels(CZylImage& image, const std::string& text) {
    std::stringstream s(text);
    std::string pair;
    int p = 0;
    while (std::getline(s, pair, '/')) {
        const auto comma = pair.find(',');
        image.SetLevel(p++, std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
}

// Seventeen significant digits bring a double back unchanged when the text is parsed: 0.1 is
// written as 0.10000000000000001. Float results widen to double exactly, so they lose nothing
// either.
std::string G(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// All queries run on the same image in file order, so a line that changes the image, such as
// set256f, affects the lines after it. The order of the query file therefore matters.
void Reads(CZylImage& image, const std::string& queries, const std::string& outFile) {
    std::ifstream in(queries);
    std::ofstream out(outFile);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::string kind;
        s >> kind;
        std::vector<double> a;
        // Collects numbers until the line ends or a word does not parse; what follows such a word
        // is ignored.
        for (double v; s >> v;) a.push_back(v);
        // Integer arguments are read as doubles and cut toward zero, so 2.7 becomes 2. A missing
        // one makes at() throw, which ends the run with exit code 2.
        const auto i = [&](std::size_t k) { return static_cast<int>(a.at(k)); };
        std::string r;
        // The names ending in f and d differ only in the argument type, which picks the float or
        // the double overload. The cast must stay, or both names would test the same function.
        if (kind == "to256f")
            r = G(image.To256(float(a[0]), i(1)));
        else if (kind == "to256d")
            r = G(image.To256(a[0], i(1)));
        else if (kind == "to01f")
            r = G(image.To01(float(a[0]), i(1)));
        else if (kind == "to01d")
            r = G(image.To01(a[0], i(1)));
        else if (kind == "torawf")
            r = G(image.ToRaw(float(a[0]), i(1)));
        else if (kind == "torawd")
            r = G(image.ToRaw(a[0], i(1)));
        else if (kind == "toraw01f")
            r = G(image.ToRawFrom01(float(a[0]), i(1)));
        else if (kind == "toraw01d")
            r = G(image.ToRawFrom01(a[0], i(1)));
        else if (kind == "bilinear")
            r = G(image.GetPixelGrayRaw(a[0], a[1], i(2)));
        else if (kind == "bufinit") {
            // The call has no result to print; the 0 keeps result line n paired with query line n.
            image.GetPixelGrayRawBufInit();
            r = "0";
        } else if (kind == "buffered")
            r = G(image.GetPixelGrayRawBuf(a[0], a[1], i(2)));
        else if (kind == "makedirect")
            r = G(image.MakeDirectImage());
        else if (kind == "direct")
            r = G(image.GetPixelDirectRaw(a[0], a[1], i(2)));
        else if (kind == "directi")
            r = G(image.GetPixelDirectRaw(i(0), i(1), i(2)));
        else if (kind == "gray")
            r = G(image.GetPixelGray(i(0), i(1), i(2)));
        else if (kind == "grayd")
            r = G(image.GetPixelGray(a[0], a[1], i(2)));
        else if (kind == "gray256")
            r = G(image.GetPixelGray256(i(0), i(1), i(2)));
        else if (kind == "gray256f")
            r = G(image.GetPixelGray256f(i(0), i(1), i(2)));
        else if (kind == "gray256fd")
            r = G(image.GetPixelGray256f(a[0], a[1], i(2)));
        else if (kind == "bright256f")
            r = G(image.GetPixelBright256f(i(0), i(1)));
        else if (kind == "brightraw")
            r = G(image.GetPixelBrightRaw(i(0), i(1)));
        else if (kind == "set256f" || kind == "setgray") {
            // Arguments are x, y, value, plane, so the plane is a[3] here and not a[2] as in the
            // reading queries.
            if (kind == "set256f")
                image.SetPixelGray256f(i(0), i(1), float(a[2]), i(3));
            else
                image.SetPixelGray(i(0), i(1), float(a[2]), i(3));
            // Reads the same pixel back unscaled, so the result shows what the setter really
            // stored for the given level range.
            r = G(image.GetPixelGrayRaw(i(0), i(1), i(3)));
        } else if (kind == "stdctr") {
            // Like bufinit, this only prints a placeholder 0.
            image.SetStdCtr(a[0], a[1]);
            r = "0";
        } else if (kind == "tgray256f" || kind == "tgrayraw") {
            // Starts at -1 so that a call that leaves the flag alone can be told from one that
            // sets it to 0 or 1.
            int outside = -1;
            double sx = 0, sy = 0;
            const float v = kind == "tgray256f" ? image.GetPixelGray256f(i(0), i(1), a[2], a[3], a[4], a[5], i(6), a[7],
                                                                         i(8), a[9], i(10), &outside, &sx, &sy)
                                                : image.GetPixelGrayRaw(i(0), i(1), a[2], a[3], a[4], a[5], i(6), a[7],
                                                                        i(8), a[9], i(10), &outside, &sx, &sy);
            // Four numbers on one line: the value, the outside flag and the two source
            // coordinates.
            r = G(v) + " " + G(outside) + " " + G(sx) + " " + G(sy);
        } else if (kind == "trgb256f" || kind == "trgbraw") {
            // The colour variant returns its channels through pointers, so its line has six
            // numbers: three channels, the flag and two coordinates.
            int outside = -1;
            double sx = 0, sy = 0, cr = 0, cg = 0, cb = 0;
            if (kind == "trgb256f")
                image.GetPixelRgb256f(i(0), i(1), a[2], a[3], a[4], a[5], i(6), a[7], &cr, &cg, &cb, a[8], &outside,
                                      &sx, &sy);
            else
                image.GetPixelRgbRaw(i(0), i(1), a[2], a[3], a[4], a[5], i(6), a[7], &cr, &cg, &cb, a[8], &outside, &sx,
                                     &sy);
            r = G(cr) + " " + G(cg) + " " + G(cb) + " " + G(outside) + " " + G(sx) + " " + G(sy);
        } else if (kind == "color") {
            // Needs nine numbers: RGB, then XYZ, then Lab. The image is not used. One object
            // serves all four conversions, so each result is put into the text before the next
            // call overwrites it; the line ends up with 15 numbers.
            CColor c;
            c.RgbToXyz(a[0], a[1], a[2]);
            r = G(c.GetR()) + " " + G(c.GetG()) + " " + G(c.GetB()) + " " + G(c.GetX()) + " " + G(c.GetY()) + " " +
                G(c.GetZ());
            c.RgbToLab(a[0], a[1], a[2]);
            r += " " + G(c.GetL()) + " " + G(c.Geta()) + " " + G(c.Getb());
            c.XyzToRgb(a[3], a[4], a[5]);
            r += " " + G(c.GetR()) + " " + G(c.GetG()) + " " + G(c.GetB());
            c.LabToRgb(a[6], a[7], a[8]);
            r += " " + G(c.GetR()) + " " + G(c.GetG()) + " " + G(c.GetB());
        } else {
            // An empty line also ends here, since its kind is empty. Results of earlier lines stay
            // in the output file.
            throw std::runtime_error("unknown query " + kind);
        }
        out << r << "\n";
    }
}

int Run(const std::vector<std::string>& args) {
    // Arguments are fetched with at(), so a missing one throws and ends as a usage error instead
    // of reading past the vector.
    const std::string& cmd = args.at(0);
    if (cmd == "reads") {
        auto image = Load(args.at(1));
        SetLevels(*image, args.at(2));
        Reads(*image, args.at(3), args.at(4));
        return 0;
    }
    if (cmd == "paste") {
        auto dst = Load(args.at(1));
        auto src = Load(args.at(2));
        // Only the bottom value is compared with "none"; left, top and right must still be present
        // to keep the positions, but are not parsed then.
        if (args.at(6) == "none") {
            dst->Paste(src.get(), nullptr);
        } else {
            const CRect r{std::stoi(args.at(3)), std::stoi(args.at(4)), std::stoi(args.at(5)), std::stoi(args.at(6))};
            dst->Paste(src.get(), &r);
        }
        Save(*dst, args.at(7));
        return 0;
    }
    if (cmd == "crop") {
        auto image = Load(args.at(1));
        const CRect r{std::stoi(args.at(2)), std::stoi(args.at(3)), std::stoi(args.at(4)), std::stoi(args.at(5))};
        auto out = image->Crop(r);
        // A null result from Crop is an outcome the checks can expect, so it has its own exit code
        // and no output file is written.
        if (!out) return 3;
        Save(*out, args.at(6));
        return 0;
    }
    if (cmd == "blt") {
        auto dst = Load(args.at(1));
        SetLevels(*dst, args.at(2));
        auto src = Load(args.at(3));
        SetLevels(*src, args.at(4));
        int v[7];
        // Arguments 5 to 11 fill v: v[0] to v[3] are dx, dy, w, h, v[4] and v[5] are sx, sy, and
        // v[6] is convert. That leaves argument 12 for the output file.
        for (int k = 0; k < 7; ++k) v[k] = std::stoi(args.at(5 + k));
        dst->PixelBlt(v[0], v[1], v[2], v[3], src.get(), v[4], v[5], v[6]);
        Save(*dst, args.at(12));
        return 0;
    }
    if (cmd == "lift") {
        auto image = Load(args.at(1));
        image->LiftUp(std::stoi(args.at(2)));
        Save(*image, args.at(3));
        return 0;
    }
    throw std::runtime_error("unknown command " + cmd);
}

}  // namespace

int main(int argc, char** argv) {
    // Seven entries are the program name, four settings, the command and at least one argument.
    if (argc < 7) {
        std::cerr << "usage: zyl_image_runner <policy> <block KB> <limit MB> <swap folder> <command> ...\n";
        return 2;
    }
    try {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->memory_ratio = 0;
        // The argument is in KB and the setting in bytes: 64 becomes 65536.
        c->block_size = std::stoll(argv[2]) * 1024;
        c->min_memory_size = std::stoi(argv[3]);
        c->avail_phys_memory = false;
        c->vm_drive = argv[4];
        g_manager = CVmManager::Create(std::move(c));
        // Any number other than 0 selects one block per plane. The policy is set before Run loads
        // the first image, so it applies to all of them.
        g_manager->SetAllocationPolicy(std::stoi(argv[1]) ? CVmManager::AllocationPolicy::PerPlane
                                                          : CVmManager::AllocationPolicy::FixedSize);
        // Skips the program name and the four settings, so index 0 in Run is the command.
        return Run(std::vector<std::string>(argv + 5, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "zyl_image_runner: " << e.what() << "\n";
        return 2;
    }
}
