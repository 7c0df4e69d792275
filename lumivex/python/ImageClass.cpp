// lumivex.Image: the script's handle on one CZylImage.
//
// Indices are checked before they reach the image: the image classes test
// none, and a script must not read or write outside the pixels or the level
// tables. A negative plane index keeps the meaning the statistics give it
// (all planes); elsewhere it is refused like any index outside the image.
#include "lumivex/python/ScriptingImage.h"

#include "ArgumentCasters.h"
#include "ModuleParts.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorsys/QorSys.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace lumivex {

namespace {

using ImagePtr = std::shared_ptr<CZylImage>;
using ProgressPtr = std::shared_ptr<Progress>;

std::int64_t BytesPerPixel(int type) {
    switch (type) {
        case DataTypeInt8: return 1;
        case DataTypeInt16: return 2;
        case DataTypeInt32:
        case DataTypeReal32: return 4;
        case DataTypeReal64: return 8;
        default: return 0;
    }
}

std::shared_ptr<CVmManager> Manager() {
    auto manager = ImageProcSpecificationManager::GetVmManager();
    if (!manager) throw std::runtime_error("no image memory manager");
    return manager;
}

// Whether every plane of the store is one run of memory.
bool WholePlanes(const CImage& image) { return image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize; }

// The pixel store matches the description, so that copies of the described
// size stay inside it.
bool StoreMatches(const CImage& image) {
    const CVmImage* vm = image.GetVmImage();
    return vm && vm->GetWidth() == image.GetWidth() && vm->GetHeight() == image.GetHeight() &&
           vm->GetPlanes() == image.GetPlanes() && vm->GetBytesPixel() == BytesPerPixel(image.GetBitsPixel());
}

// A run of lines that lie one after another in one locked block; lines are
// counted across planes (plane x height + y).
struct BlockRun {
    std::int64_t line;
    std::uint8_t* address;
    std::int64_t lines;
};

// One piece of work: `count` items from item `first` of run `run`.
struct Piece {
    std::size_t run;
    std::int64_t first, count;
};

// Bytes a piece of a parallel copy covers, and blocks locked at once.
constexpr std::int64_t kPieceBytes = std::int64_t{4} << 20;
constexpr std::size_t kBlocksAtOnce = 256;

// Walks the image's blocks (whole planes when planes are whole) a few at a
// time: each batch is locked, cut into pieces of about `perPiece` items of
// `itemBytes` each, and the pieces are shared by the OpenMP team with the
// interpreter's lock released: work(piece index, run, first, count) must not
// throw nor touch Python objects. prepare(pieces) is called before each
// batch. Block fetches stay on the calling thread.
template <class Prepare, class Work, class Done>
void InBlockPieces(const CImage& image, bool readOnly, std::int64_t itemBytes, std::int64_t perPiece,
                   const Prepare& prepare, const Work& work, const Done& done) {
    const std::int64_t h = image.GetHeight(), planes = image.GetPlanes();
    const std::int64_t lineItems = image.GetWidth() * BytesPerPixel(image.GetBitsPixel()) / itemBytes;
    CVmImage& vm = *image.GetVmImage();
    const std::int64_t perBlock = WholePlanes(image) ? h : std::max<std::int64_t>(1, vm.GetLinesPerBlock());
    const int threads = std::max(1, CParallel::GetMaxThreads());
    std::vector<BlockRun> runs;
    std::vector<CVmImage::AutoReleaseHandle> pins;
    std::vector<Piece> pieces;
    pins.reserve(kBlocksAtOnce);
    const auto flush = [&] {
        pieces.clear();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::int64_t total = runs[r].lines * lineItems;
            for (std::int64_t first = 0; first < total; first += perPiece)
                pieces.push_back({r, first, std::min(perPiece, total - first)});
        }
        prepare(pieces.size());
        const int count = static_cast<int>(pieces.size());
        {
            py::gil_scoped_release unlocked;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::min(threads, count)) if (count > 1)
            for (int i = 0; i < count; ++i) {
                const Piece& piece = pieces[std::size_t(i)];
                work(std::size_t(i), runs[piece.run], piece.first, piece.count);
            }
        }
        done();
        runs.clear();
        pins.clear();
    };
    for (std::int64_t p = 0; p < planes; ++p)
        for (std::int64_t y = 0; y < h;) {
            const std::int64_t line = p * h + y;
            const std::int64_t end = std::min(h, y + perBlock - line % perBlock);
            pins.emplace_back(vm.ScopedHandle());
            std::uint8_t* address = vm.GetImageAdr(0, y, p, readOnly, true, pins.back());
            runs.push_back({line, address, end - y});
            if (runs.size() == kBlocksAtOnce) flush();
            y = end;
        }
    if (!runs.empty()) flush();
}

// Copies the pixels, plane after plane, into `dst`.
void CopyPixels(const CZylImage& image, char* dst) {
    const std::int64_t lineBytes = image.GetWidth() * BytesPerPixel(image.GetBitsPixel());
    InBlockPieces(
        image, true, 1, kPieceBytes, [](std::size_t) {},
        [&](std::size_t, const BlockRun& run, std::int64_t first, std::int64_t n) {
            std::memcpy(dst + run.line * lineBytes + first, run.address + first, static_cast<std::size_t>(n));
        },
        [] {});
}

// The numpy type string of the image's pixels; null for an unknown type.
const char* TypeStr(const CZylImage& image) {
    const bool s = image.IsSigned();
    switch (image.GetBitsPixel()) {
        case DataTypeInt8: return "|u1";
        case DataTypeInt16: return s ? "|i2" : "|u2";
        case DataTypeInt32: return s ? "|i4" : "|u4";
        case DataTypeReal32: return "|f4";
        case DataTypeReal64: return "|f8";
        default: return nullptr;
    }
}

py::bytes PixelBytes(const CZylImage& image) {
    const std::int64_t w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    const std::int64_t bpp = BytesPerPixel(image.GetBitsPixel());
    const std::int64_t n = planes * h * w * bpp;
    if (n <= 0 || !StoreMatches(image)) return py::bytes();
    // The bytes object is the one copy: numpy wraps it as it stands.
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n));
    if (!raw) {
        PyErr_Clear();
        throw std::runtime_error("Could not allocate bytes object!");
    }
    py::bytes out = py::reinterpret_steal<py::bytes>(raw);
    try {
        CopyPixels(image, PyBytes_AS_STRING(raw));
    } catch (const CVmMemoryAllocationError&) {
        return py::bytes();
    }
    return out;
}

py::dict NewDict() {
    PyObject* d = PyDict_New();
    if (!d) {
        PyErr_Clear();
        throw std::runtime_error("Could not allocate dict object!");
    }
    return py::reinterpret_steal<py::dict>(d);
}

// --- fromarray ---

enum class Element { U8, I8, I16, U16, I32, U32, F32, F64 };

struct ArrayType {
    const char* typestr;
    Element element;
    ImageDataType bitpix;
    int bytes;
};

constexpr ArrayType kArrayTypes[] = {
    {"|u1", Element::U8, DataTypeInt8, 1},    {"|i1", Element::I8, DataTypeInt8, 1},
    {"u1", Element::U8, DataTypeInt8, 1},     {"i1", Element::I8, DataTypeInt8, 1},
    {"<u1", Element::U8, DataTypeInt8, 1},    {"<i1", Element::I8, DataTypeInt8, 1},
    {"|i2", Element::I16, DataTypeInt16, 2},  {"i2", Element::I16, DataTypeInt16, 2},
    {"<i2", Element::I16, DataTypeInt16, 2},  {"|u2", Element::U16, DataTypeInt16, 2},
    {"u2", Element::U16, DataTypeInt16, 2},   {"<u2", Element::U16, DataTypeInt16, 2},
    {"|i4", Element::I32, DataTypeInt32, 4},  {"i4", Element::I32, DataTypeInt32, 4},
    {"<i4", Element::I32, DataTypeInt32, 4},  {"|u4", Element::U32, DataTypeInt32, 4},
    {"u4", Element::U32, DataTypeInt32, 4},   {"<u4", Element::U32, DataTypeInt32, 4},
    {"|f4", Element::F32, DataTypeReal32, 4}, {"f4", Element::F32, DataTypeReal32, 4},
    {"<f4", Element::F32, DataTypeReal32, 4}, {"|f8", Element::F64, DataTypeReal64, 8},
    {"f8", Element::F64, DataTypeReal64, 8},  {"<f8", Element::F64, DataTypeReal64, 8},
};

template <class T>
void ConvertRun(const unsigned char* src, std::int64_t stride, std::int64_t count, float* dst) {
    for (std::int64_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, src + i * stride, sizeof v);
        dst[i] = static_cast<float>(v);
    }
}

// `count` values of the element type, `stride` bytes apart, as float.
void Convert(Element e, const unsigned char* src, std::int64_t stride, std::int64_t count, float* dst) {
    switch (e) {
        case Element::U8: ConvertRun<std::uint8_t>(src, stride, count, dst); break;
        case Element::I8: ConvertRun<std::int8_t>(src, stride, count, dst); break;
        case Element::I16: ConvertRun<std::int16_t>(src, stride, count, dst); break;
        case Element::U16: ConvertRun<std::uint16_t>(src, stride, count, dst); break;
        case Element::I32: ConvertRun<std::int32_t>(src, stride, count, dst); break;
        case Element::U32: ConvertRun<std::uint32_t>(src, stride, count, dst); break;
        case Element::F32:
            if (stride == 4)
                std::memcpy(dst, src, static_cast<std::size_t>(count) * 4);
            else
                ConvertRun<float>(src, stride, count, dst);
            break;
        case Element::F64: ConvertRun<double>(src, stride, count, dst); break;
    }
}

// The smallest and largest of some floats, and whether a NaN was among them.
// Nothing seen leaves the infinities, which send the caller to the image's
// own statistics.
struct Extremes {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    bool nan = false;
    void Add(const Extremes& e) {
        lo = std::min(lo, e.lo);
        hi = std::max(hi, e.hi);
        nan = nan || e.nan;
    }
};

Extremes ExtremesOf(const float* v, std::int64_t count) {
    Extremes e;
    bool nan = false;
    for (std::int64_t i = 0; i < count; ++i) {
        const float x = v[i];
        nan |= x != x;
        e.lo = x < e.lo ? x : e.lo;
        e.hi = x > e.hi ? x : e.hi;
    }
    e.nan = nan;
    return e;
}

// A contiguous read-only view of an object's buffer, released with it.
class BufferView {
public:
    explicit BufferView(const py::object& o) {
        if (PyObject_GetBuffer(o.ptr(), &view_, PyBUF_C_CONTIGUOUS) != 0) throw py::error_already_set();
    }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
    ~BufferView() { PyBuffer_Release(&view_); }
    const unsigned char* data() const { return static_cast<const unsigned char*>(view_.buf); }
    std::int64_t size() const { return view_.len; }

private:
    Py_buffer view_{};
};

std::string SizeError(std::int64_t got, std::int64_t expected) {
    return "Invalid data size: " + std::to_string(got) + " expected " + std::to_string(expected);
}

}  // namespace

ImageDataType CheckBitPix(int code) {
    switch (code) {
        case DataTypeInt8:
        case DataTypeInt16:
        case DataTypeInt32:
        case DataTypeReal32:
        case DataTypeReal64: return static_cast<ImageDataType>(code);
        default: throw CUnsupportedDataTypeError();
    }
}

py::dict ImageArrayInterface(const CZylImage& image) {
    py::dict d = NewDict();
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    d["shape"] = planes == 1 ? py::make_tuple(h, w) : py::make_tuple(planes, h, w);
    if (const char* t = TypeStr(image)) d["typestr"] = t;
    d["version"] = 3;
    d["data"] = PixelBytes(image);
    return d;
}

ImagePtr ImageFromArray(const py::object& array, bool interleaved) {
    if (!py::hasattr(array, "__array_interface__")) return nullptr;
    py::dict iface = array.attr("__array_interface__");
    for (const char* key : {"version", "typestr", "shape", "data"})
        if (!iface.contains(key)) return nullptr;
    const py::object version = iface["version"];
    // Numbers beyond 64 bits are an OverflowError here as in Python, not
    // pybind11's RuntimeError.
    if (python::CheckedInteger(py::int_(version), LLONG_MIN, LLONG_MAX, "version") != 3)
        throw py::value_error("Unsupported version: " + py::repr(version).cast<std::string>());

    const py::tuple shape(iface["shape"]);
    const auto badShape = [&] { return py::value_error("unsupported shape: " + py::repr(shape).cast<std::string>()); };
    std::vector<long long> dims;
    // A value that is no integer (nor takes one's place, as numpy's do) is a
    // wrong type; pybind11's own cast error would be a RuntimeError.
    const auto requireInt = [](py::handle item, const char* what) {
        if (!PyIndex_Check(item.ptr()))
            throw py::type_error(std::string(what) + " must be int, not " +
                                 py::str(py::type::handle_of(item).attr("__name__")).cast<std::string>());
        const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
        if (!index) throw py::error_already_set();
        return index;
    };
    for (const auto& item : shape)
        dims.push_back(python::CheckedInteger(requireInt(item, "shape items"), LLONG_MIN, LLONG_MAX, "shape items"));
    long long height = 0, width = 0, planes = 1;
    if (dims.size() == 2) {
        height = dims[0], width = dims[1];
    } else if (dims.size() == 3) {
        if (interleaved)
            height = dims[0], width = dims[1], planes = dims[2];
        else
            planes = dims[0], height = dims[1], width = dims[2];
        if (planes != 1 && planes != 3) throw badShape();
    } else {
        throw badShape();
    }
    if (height < 0 || width < 0 || height > INT_MAX || width > INT_MAX) throw badShape();
    if (height * width == 0) return nullptr;

    // The type and the byte count come from the object's own interface, and
    // its bytes are counted before numpy or anything else reads them.
    const auto typeOf = [](const std::string& text) -> const ArrayType* {
        for (const auto& row : kArrayTypes)
            if (text == row.typestr) return &row;
        throw py::type_error("Unsupported typestr: " + text);
    };
    const ArrayType* type = typeOf(py::str(iface["typestr"]));
    // Sides up to INT_MAX each can still make a byte count beyond 64 bits,
    // which would wrap onto a short buffer's size.
    std::int64_t expected = 0;
    if (__builtin_mul_overflow(planes * height, width, &expected) ||
        __builtin_mul_overflow(expected, std::int64_t(type->bytes), &expected))
        throw badShape();
    const py::object data = iface["data"];
    if (py::isinstance<py::bytes>(data)) {
        const std::int64_t got = PyBytes_GET_SIZE(data.ptr());
        if (got != expected) throw py::value_error(SizeError(got, expected));
    } else if (py::isinstance<py::tuple>(data)) {
        const py::tuple t(data);
        if (t.empty() ||
            python::CheckedInteger(requireInt(t[0], "the data address"), 0, LLONG_MAX, "the data address") == 0)
            return nullptr;
    } else {
        throw py::type_error("data is not bytes");
    }

    py::object source = array;
    bool stillInterleaved = false;
    if (interleaved && dims.size() == 3) {
        // numpy makes the planar copy; the interleaved reading below is kept
        // for an object numpy cannot rearrange.
        try {
            const py::module_ np = py::module_::import("numpy");
            py::object planar = np.attr("ascontiguousarray")(np.attr("moveaxis")(np.attr("asarray")(array), -1, 0));
            iface = planar.attr("__array_interface__");
            source = planar;
        } catch (py::error_already_set&) {
            stillInterleaved = true;
        }
        type = typeOf(py::str(iface["typestr"]));
    }
    // The values come through numpy, which honours strides and offsets and
    // reads nothing beyond the array; the one byte count is checked here.
    const py::object contiguous = py::module_::import("numpy").attr("ascontiguousarray")(source);
    const BufferView view(contiguous);
    if (view.size() != expected) throw py::value_error(SizeError(view.size(), expected));

    const int w = static_cast<int>(width), h = static_cast<int>(height), np = static_cast<int>(planes);
    auto result = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, np, 1.0, 0.0, 1);
    CVmImage& vm = *result->GetVmImage();
    const unsigned char* src = view.data();
    const std::int64_t bpp = type->bytes;
    Extremes all;
    if (stillInterleaved) {
        for (int p = 0; p < np; ++p)
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<float*>(vm.GetImageAdr(0, y, p, false, false));
                Convert(type->element, src + (std::int64_t(y) * w * np + p) * bpp, bpp * np, w, line);
            }
    } else {
        // Each piece also takes the extremes of what it wrote, while the
        // values are at hand.
        std::vector<Extremes> pieces;
        InBlockPieces(
            *result, false, 4, kPieceBytes / 4, [&](std::size_t n) { pieces.assign(n, Extremes{}); },
            [&](std::size_t i, const BlockRun& run, std::int64_t first, std::int64_t n) {
                float* out = reinterpret_cast<float*>(run.address) + first;
                Convert(type->element, src + (run.line * w + first) * bpp, bpp, n, out);
                pieces[i] = ExtremesOf(out, n);
            },
            [&] {
                for (const Extremes& e : pieces) all.Add(e);
            });
    }
    result->SetSourceType(static_cast<ImageSourceType>(CheckBitPix(type->bitpix)));
    // Finite values only give the extremes as they stand; NaN, infinities or
    // a path that took none go to the image's own statistics.
    double lo = all.lo, hi = all.hi;
    if (all.nan || !std::isfinite(all.lo) || !std::isfinite(all.hi)) std::tie(lo, hi) = result->GetMinMax(-1);
    for (int p = 0; p < np; ++p) result->CImage::SetLevel(p, lo, hi);
    return result;
}

namespace python {

namespace {

[[noreturn]] void OutOfImage() { throw py::index_error("index outside the image"); }

// No histogram of a script has more bins: 2^24 counts are 64 MB, and the
// list Python makes of them several times that.
constexpr long long kMaxHistogramBins = 1ll << 24;

// The bytes the image memory can place at most: its memory and its swap
// files together (0 when the manager gives no figure).
long long MachineBytes() {
    const auto manager = Manager();
    const long long blocks = manager->GetTotalBlockLimit(), block = manager->GetBlockSize();
    return blocks > 0 && block > 0 && blocks <= LLONG_MAX / block ? blocks * block : 0;
}

// The sides and planes of a new image: none negative, and no more pixel
// bytes than the image memory can place.
void CheckedImageSize(int w, int h, int planes) {
    (void)CheckedCount(w, INT_MAX, "nWidth");
    (void)CheckedCount(h, INT_MAX, "nHeight");
    (void)CheckedCount(planes, INT_MAX, "nPlanes");
    const long long most = MachineBytes();
    // Below 2^64 as it stands: two sides below 2^31 and 4 bytes a pixel.
    const unsigned long long bytes = 4ull * unsigned(w) * unsigned(h);
    if (most > 0 && planes != 0 && bytes > static_cast<unsigned long long>(most) / unsigned(planes))
        throw py::value_error("the image is larger than the machine can hold: " + std::to_string(w) + " x " +
                              std::to_string(h) + " x " + std::to_string(planes));
}

// A plane of the image's statistics: negative for all planes.
int StatPlane(const CZylImage& image, int plane) {
    if (plane >= image.GetPlanes()) OutOfImage();
    return plane;
}

// A plane whose level entries exist.
int LevelPlane(const CZylImage& image, int plane) {
    const auto n = static_cast<long long>(image.GetLevelMin().size());
    if (plane < 0 || plane >= image.GetPlanes() || plane >= n || plane >= (long long)image.GetLevelMax().size() ||
        plane >= (long long)image.GetLevelRange().size())
        OutOfImage();
    return plane;
}

// SetLevel's plane: -1 as CZylImage gives it meaning, or one plane.
int SetLevelPlane(const CZylImage& image, int plane) {
    if (image.GetPlanes() < 1 || plane < -1 || plane >= image.GetPlanes()) OutOfImage();
    return plane;
}

std::vector<double> Levels(const std::vector<double>& levels, int planes) {
    std::vector<double> out(levels.begin(), levels.begin() + std::min<std::ptrdiff_t>(levels.size(), planes));
    return out;
}

py::dict Header(const CZylImage& image) {
    py::dict d = NewDict();
    const CHeader* header = image.GetHeader();
    if (!header) return d;
    for (int i = 0, n = header->GetCount(); i < n; ++i) {
        const std::string card = header->GetAt(i);
        if (card.size() < 11) throw std::out_of_range("invalid string position");
        const auto decode = [](const std::string& s) {
            PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict");
            if (!o) throw py::error_already_set();
            return py::reinterpret_steal<py::str>(o);
        };
        d[decode(card.substr(0, 8))] = decode(card.substr(11));
    }
    return d;
}

// The pixels as a read-only numpy array of their own: numpy allocates it and
// the team fills it. Anything out of the ordinary (no pixels, a store that
// does not match, blocks that cannot be had) takes numpy's reading of the
// array interface, which gives that case its usual result.
py::object ToArray(const ImagePtr& self) {
    const py::module_ np = py::module_::import("numpy");
    const CZylImage& image = *self;
    const std::int64_t w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    const char* typestr = TypeStr(image);
    const std::int64_t n = planes * h * w * BytesPerPixel(image.GetBitsPixel());
    if (typestr && n > 0 && StoreMatches(image)) {
        const py::tuple shape = planes == 1 ? py::make_tuple(h, w) : py::make_tuple(planes, h, w);
        py::object out = np.attr("empty")(shape, py::arg("dtype") = typestr);
        Py_buffer view{};
        if (PyObject_GetBuffer(out.ptr(), &view, PyBUF_C_CONTIGUOUS | PyBUF_WRITABLE) != 0)
            throw py::error_already_set();
        bool copied = false;
        if (view.len == n) {
            try {
                CopyPixels(image, static_cast<char*>(view.buf));
                copied = true;
            } catch (const CVmMemoryAllocationError&) {
            }
        }
        PyBuffer_Release(&view);
        if (copied) {
            out.attr("setflags")(py::arg("write") = false);
            return out;
        }
    }
    return np.attr("asarray")(py::cast(self));
}

py::object ToInterleaved(const ImagePtr& self) {
    const py::module_ np = py::module_::import("numpy");
    py::object a = ToArray(self);
    if (self->GetPlanes() == 1) return a;
    py::object out = np.attr("zeros")(py::make_tuple(self->GetHeight(), self->GetWidth(), self->GetPlanes()),
                                      py::arg("dtype") = np.attr("float32"));
    const py::object all = py::slice(py::none(), py::none(), py::none());
    for (int c = 0; c < self->GetPlanes(); ++c) out[py::make_tuple(all, all, c)] = a[py::int_(c)];
    return out;
}

ImagePtr Shared(std::unique_ptr<CZylImage> image) { return ImagePtr(std::move(image)); }

}  // namespace

void build_image_class(py::module_& m) {
    using I = CZylImage;
    py::class_<I, ImagePtr> c(m, "Image",
                              "Lumivex Image object\n\n"
                              "画素値は32ビット実数です。numpy の __array_interface__ に従うので、\n"
                              "numpy.asarray で numpy.array に変換できます。");
    c.def(py::init([] { return std::make_shared<I>(); }));
    c.def(py::init([](Int32 w, Int32 h, Int32 planes, double bscale, double bzero) {
              CheckedImageSize(w, h, planes);
              (void)CheckedReal(bscale, "fBscale");
              (void)CheckedReal(bzero, "fBzero");
              return std::make_shared<I>(Manager(), DataTypeReal32, w, h, planes, bscale, bzero, 1);
          }),
          py::arg("nWidth"), py::arg("nHeight"), py::arg("nPlanes"), py::arg("fBscale") = 1.0, py::arg("fBzero") = 0.0);
    c.def_property_readonly(
        "__array_interface__", [](const I& self) { return ImageArrayInterface(self); }, "Numpy ArrayInterface");

    c.def(
        "IsEmpty", [](const I& self) { return self.IsEmpty(); }, "画像データのメモリが確保されているか");
    c.def(
        "GetImageSize",
        [](const I& self) {
            return std::int64_t(self.GetPlanes()) * self.GetHeight() * self.GetWidth() *
                   BytesPerPixel(self.GetBitsPixel());
        },
        "画像のデータサイズ\n\n画素は32ビット実数なので、サイズは 4 * nPlanes * nWidth * nHeight です。\n"
        "画像オブジェクトはこのほかにメタデータのためのメモリを使います。");
    c.def(
        "GetMinMax", [](const I& self, Int32 p) { return self.GetMinMax(StatPlane(self, p)); }, py::arg("nPlane"),
        "最小・最大値取得\n\nnPlane のチャンネルの値に Bzero, Bscale を適用します"
        " (fValue = fRawValue * fBscale + fBzero)。");
    c.def(
        "GetMinMaxRaw", [](const I& self, Int32 p) { return self.GetMinMaxRaw(StatPlane(self, p)); }, py::arg("nPlane"),
        "最小・最大値取得\n\nBzero, Bscale を適用しない生の値です。");
    c.def(
        "GetMinMaxAvr", [](const I& self, Int32 p) { return self.GetMinMaxAvr(StatPlane(self, p)); }, py::arg("nPlane"),
        "最小・最大・平均値取得");
    c.def(
        "GetMinMaxMode",
        [](const I& self, Int32 p, Int32 bins, Int32 subBins) {
            (void)CheckedCount(bins, kMaxHistogramBins, "nBins");
            (void)CheckedCount(subBins, kMaxHistogramBins, "nSubBins");
            (void)CheckedCount(std::int64_t(bins) * subBins, kMaxHistogramBins, "nBins * nSubBins");
            return self.GetMinMaxMode(StatPlane(self, p), bins, subBins);
        },
        py::arg("nPlane"), py::arg("nBins"), py::arg("nSubBins"),
        "最小・最大・最頻値取得\n\n一次分解能 nBins のヒストグラムでピークを絞り込み、二次分解能 nSubBins で\n"
        "実数値の近似最頻値を求めます。分解能は両者の積になるので、大きな値はメモリと時間を要します。");
    c.def(
        "GetAverage", [](const I& self, Int32 p) { return self.GetAverage(StatPlane(self, p)); }, py::arg("nPlane"),
        "平均値取得");
    c.def(
        "GetAverageRaw", [](const I& self, Int32 p) { return self.GetAverageRaw(StatPlane(self, p)); },
        py::arg("nPlane"), "平均値取得");
    c.def(
        "GetStdDev", [](const I& self, Int32 p) { return self.GetStdDev(StatPlane(self, p)); }, py::arg("nPlane"),
        "標準偏差取得");
    c.def(
        "GetStdDevRaw", [](const I& self, Int32 p) { return self.GetStdDevRaw(StatPlane(self, p)); }, py::arg("nPlane"),
        "標準偏差取得");
    c.def(
        "Histogram",
        [](const I& self, Int32 p, Int32 bins) {
            return self.Histogram(StatPlane(self, p), int(CheckedCount(bins, kMaxHistogramBins, "nBins")));
        },
        py::arg("nPlane"), py::arg("nBins"), "ヒストグラム算出");
    c.def(
        "HistogramRaw",
        [](const I& self, Int32 p, Int32 bins) {
            return self.HistogramRaw(StatPlane(self, p), int(CheckedCount(bins, kMaxHistogramBins, "nBins")));
        },
        py::arg("nPlane"), py::arg("nBins"), "ヒストグラム算出");
    c.def(
        "GetPixel",
        [](const I& self, Int32 x, Int32 y, Int32 p) {
            if (!StoreMatches(self) || x < 0 || y < 0 || p < 0 || x >= self.GetWidth() || y >= self.GetHeight() ||
                p >= self.GetPlanes())
                OutOfImage();
            return self.GetPixel(x, y, p);
        },
        py::arg("nX"), py::arg("nY"), py::arg("nPlane"), "画素値取得");
    c.def(
        "IsSigned", [](const I& self) { return self.IsSigned(); }, "符号ありデータか\n\n常に True です。");
    c.def("IsColor", [](const I& self) { return self.IsColor(); });
    c.def(
        "GetDimension", [](const I& self) { return self.GetDimension(); }, "次元数取得");
    c.def(
        "GetAxes",
        [](const I& self) {
            return std::vector<int>{self.GetWidth(), self.GetHeight(), self.GetPlanes()};
        },
        "画像サイズ取得");
    c.def(
        "GetWidth", [](const I& self) { return self.GetWidth(); }, "画像横幅取得");
    c.def(
        "GetHeight", [](const I& self) { return self.GetHeight(); }, "画像縦幅取得");
    c.def(
        "GetPlanes", [](const I& self) { return self.GetPlanes(); }, "チャンネル数取得");
    c.def(
        "GetPixelCount",
        [](const I& self) { return std::int64_t(self.GetPlanes()) * self.GetHeight() * self.GetWidth(); },
        "画素数取得");
    c.def(
        "GetBscale", [](const I& self) { return self.GetBscale(); }, "Bscale値");
    c.def(
        "GetBzero", [](const I& self) { return self.GetBzero(); }, "Bzero値");
    c.def(
        "ApplyBaseScaleOffset", [](const I& self, double v) { return v * self.GetBscale() + self.GetBzero(); },
        py::arg("fValue"), "Bscale, Bzeroを適用した値を得る");
    c.def(
        "UnapplyBaseScaleOffset", [](const I& self, double v) { return (v - self.GetBzero()) / self.GetBscale(); },
        py::arg("fValue"), "Bscale, Bzeroを適用しない生の値を得る");
    c.def(
        "GetLevelMin", [](const I& self) { return Levels(self.GetLevelMin(), self.GetPlanes()); },
        "レベル最小値の取得");
    c.def(
        "GetLevelMax", [](const I& self) { return Levels(self.GetLevelMax(), self.GetPlanes()); },
        "レベル最大値の取得");
    c.def(
        "GetLevelRange", [](const I& self) { return Levels(self.GetLevelRange(), self.GetPlanes()); },
        "レベル幅の取得");
    c.def(
        "GetLevelMin", [](const I& self, Int32 p) { return self.GetLevelMin(LevelPlane(self, p)); }, py::arg("nPlane"),
        "レベル最小値の取得");
    c.def(
        "GetLevelMax", [](const I& self, Int32 p) { return self.GetLevelMax(LevelPlane(self, p)); }, py::arg("nPlane"),
        "レベル最大値の取得");
    c.def(
        "GetLevelRange", [](const I& self, Int32 p) { return self.GetLevelRange(LevelPlane(self, p)); },
        py::arg("nPlane"), "レベル幅の取得");
    c.def(
        "SetLevel",
        [](I& self, Int32 p, double lo, double hi) {
            self.SetLevel(SetLevelPlane(self, p), CheckedReal(lo, "fMin"), CheckedReal(hi, "fMax"));
        },
        py::arg("nPlane"), py::arg("fMin"), py::arg("fMax"), "レベル値の設定");
    c.def(
        "SetLevel",
        [](I& self, Int32 p, double lo, double hi, double gamma) {
            self.SetLevel(SetLevelPlane(self, p), CheckedReal(lo, "fMin"), CheckedReal(hi, "fMax"),
                          CheckedReal(gamma, "fGamma"));
        },
        py::arg("nPlane"), py::arg("fMin"), py::arg("fMax"), py::arg("fGamma"), "レベル値の設定");
    c.def(
        "SetLevelMin",
        [](I& self, Int32 p, double v) { return self.SetLevelMin(LevelPlane(self, p), CheckedReal(v, "fMin")); },
        py::arg("nPlane"), py::arg("fMin"), "レベル最小値の設定");
    c.def(
        "SetLevelMax",
        [](I& self, Int32 p, double v) { return self.SetLevelMax(LevelPlane(self, p), CheckedReal(v, "fMax")); },
        py::arg("nPlane"), py::arg("fMax"), "レベル最大値の設定");
    c.def(
        "GetOrgFileName", [](const I& self) { return self.GetOrgFileName(); }, "オリジナルファイル名");
    c.def(
        "GetOrgFileFormat", [](const I& self) { return self.GetOrgFileFormat(); }, "オリジナルファイル形式");
    c.def(
        "GetSourceType", [](const I& self) { return self.GetSourceType(); }, "オリジナルデータ長");
    c.def(
        "GetOrgPlanes", [](const I& self) { return self.GetOrgPlanes(); }, "オリジナルチャンネル数");
    c.def(
        "IsOrgBayerImage", [](const I& self) { return self.IsOrgBayerImage(); }, "オリジナルデータがベイヤー画像か");
    c.def(
        "IsOrgDevelopmentImage", [](const I& self) { return self.IsOrgDevelopmentImage(); }, "カラー現像して開いたか");
    c.def(
        "GetOrgWidth", [](const I& self) { return self.GetOrgWidth(); }, "オリジナルの画像横幅");
    c.def(
        "GetOrgHeight", [](const I& self) { return self.GetOrgHeight(); }, "オリジナルの画像縦幅");
    c.def(
        "IsBayerImage", [](const I& self) { return self.IsBayerImage(); }, "ベイヤー画像か");
    c.def(
        "IsOnMemory", [](const I& self) { return self.IsOnMemory(); },
        "画像データがメモリ上に乗っているか\n\n仮想メモリに退避されていると False です。");
    c.def(
        "GetDataType",
        [](const I& self) {
            switch (self.GetBitsPixel()) {
                case DataTypeInt8:
                case DataTypeInt16:
                case DataTypeInt32:
                case DataTypeReal32:
                case DataTypeReal64: return self.GetBitsPixel();
                default: throw std::runtime_error("Unknown datatype");
            }
        },
        "画像データの型\n\n原則として DataType.REAL32 です。");
    c.def("GetHeader", &Header);
    c.def_static("fromarray", &ImageFromArray, py::arg("array_object"), py::arg("interleaved") = false,
                 "`numpy.array` から `lumivex.Image` を作成する\n\n"
                 "array_object の dtype によらず、データは32ビット実数に変換されます。");
    c.def(
        "Clone",
        [](const I& self, const ProgressPtr& progress) -> ImagePtr {
            try {
                return Shared(self.Clone(progress));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        },
        py::arg("progress") = py::none(), "画像の複製\n\n複製を変更しても元の画像には影響しません。");
    c.def(
        "CloneWithoutImage",
        [](const I& self, const ProgressPtr& progress) -> ImagePtr {
            try {
                return Shared(self.CloneWithoutImage(progress));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        },
        py::arg("progress") = py::none(),
        "画像データ以外の複製\n\n画素データを複製せずに同じサイズの画像を作ります。Clone より低コストです。\n"
        "確保されたメモリの内容は不定です。");
    c.def(
        "Swap", [](I& self, I& other) { self.Swap(&other); }, py::arg("otherImage"), "画像データを入れ替える");
    c.def("ToArray", &ToArray, "Numpy Array を取得する\n\n配列は読み出し専用です。");
    c.def("ToInterleavedArray", &ToInterleaved, "Interleaved な Numpy Array を取得する\n\n配列は読み出し専用です。");
}

}  // namespace python

}  // namespace lumivex
