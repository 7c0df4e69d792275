// Script files, package installation and loader scopes, in an interpreter
// that carries the program's module "lumivex" with an application set (so
// the decorators and lumivex.module exist). Python starts once per process:
// every case shares the instance below.
#include "zylpyt/ConsoleModel.h"
#include "zylpyt/Interpreter.h"
#include "zylpyt/OutputCapture.h"

#include "lumivex/python/ScriptingApplication.h"
#include "lumivex/python/ScriptingModule.h"
#include "qorcim/VmManager.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorspi/Catalogue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace py = pybind11;
using lumivex::CInterpreter;

namespace {

class TestApplication : public lumivex::IApplication {};

struct Host {
    TestApplication application;
    std::shared_ptr<CVmManager> manager;
    std::optional<CInterpreter> interp;
    fs::path userBase;

    Host() {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        const fs::path swap = lumivex::test::MakeTempDir("swap");
        config->vm_drive = swap.string();
        manager = CVmManager::Create(std::move(config));
        SetupSpec(manager);
        lumivex::SetScriptingApplication(&application);
        interp.emplace(CInterpreter::BuiltinModules{{"lumivex", &PyInit_lumivex}});
        userBase = lumivex::test::MakeTempDir("user") / "Python";
        interp->setSite(userBase);
        interp->exec("import lumivex");
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

CInterpreter& Interp() { return *TheHost().interp; }

fs::path UserSite() { return fs::path(py::module_::import("site").attr("USER_SITE").cast<std::string>()); }

std::vector<std::string> SysPath() { return py::module_::import("sys").attr("path").cast<std::vector<std::string>>(); }

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

py::dict Main() { return py::module_::import("__main__").attr("__dict__").cast<py::dict>(); }

}  // namespace

TEST(ScriptFiles, LoadAndRunTable) {
    auto& in = Interp();
    const fs::path dir = lumivex::test::MakeTempDir("scripts");
    const fs::path out = dir / "seen.txt";
    Write(dir / "tools" / "goodpkg" / "__init__.py", "VALUE = 7\n");
    Write(dir / "tools" / "badpkg" / "__init__.py", "raise ImportError('no import today')\n");
    Write(dir / "defines.py", "loaded_name = '星' * 2\n");
    Write(dir / "empty.py", "");
    Write(dir / "syntax.py", "def (:\n");
    Write(dir / "raises.py", "raise ValueError('from the script')\n");
    Write(dir / "exits.py", "import sys\nsys.exit(0)\n");
    Write(dir / "names.py",
          "open(" + py::repr(py::str(out.string())).cast<std::string>() + ", 'w').write(__name__ + '|' + __file__)\n");

    enum class Expect { True, False, Throws };
    struct Row {
        bool run;
        fs::path path;
        Expect expect;
    };
    const std::vector<Row> rows = {
        {false, dir / "missing.py", Expect::False},
        {true, dir / "missing.py", Expect::False},
        {false, dir / "tools" / "goodpkg", Expect::True},
        {false, dir / "tools" / "badpkg", Expect::Throws},
        {false, fs::path((dir / "tools" / "goodpkg").string() + "/"), Expect::Throws},
        {false, dir / "defines.py", Expect::True},
        {false, dir / "empty.py", Expect::True},
        {false, dir / "syntax.py", Expect::Throws},
        {true, dir / "raises.py", Expect::False},
        {true, dir / "exits.py", Expect::False},
        {true, dir / "names.py", Expect::True},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.string() + (row.run ? " (run)" : " (load)"));
        const auto before = SysPath();
        lumivex::OutputCapture capture;
        std::optional<bool> result;
        try {
            result = row.run ? in.run(row.path) : in.load(row.path);
        } catch (py::error_already_set& e) {
            if (row.path.filename() == "syntax.py") {
                ASSERT_TRUE(e.matches(PyExc_SyntaxError));
                // The coding line in front moves the fault one line down.
                EXPECT_EQ(e.value().attr("lineno").cast<int>(), 2);
            }
        }
        const std::string printed = capture.text();
        capture.restore();
        EXPECT_EQ(SysPath(), before);
        switch (row.expect) {
            case Expect::True: EXPECT_EQ(result, std::optional<bool>(true)); break;
            case Expect::False: EXPECT_EQ(result, std::optional<bool>(false)); break;
            case Expect::Throws: EXPECT_FALSE(result.has_value()); break;
        }
        // run drops a failing script's error text.
        if (row.run) EXPECT_EQ(printed, "");
    }
    EXPECT_EQ(py::module_::import("goodpkg").attr("VALUE").cast<int>(), 7);
    EXPECT_EQ(Main()["loaded_name"].cast<std::string>(), "星星");
    std::ifstream seen(out);
    std::string text((std::istreambuf_iterator<char>(seen)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "__main__|" + (dir / "names.py").string());

    // The module's run_path takes the same steps.
    py::dict ns;
    ns["lumivex"] = py::module_::import("lumivex");
    ns["d"] = dir.string();
    py::exec("r = [lumivex.utils.run_path(d + n) for n in ('/missing.py', '/raises.py', '/empty.py')]", ns);
    EXPECT_EQ(ns["r"].cast<std::vector<bool>>(), (std::vector<bool>{false, false, true}));
}

TEST(ScriptFiles, InstallOffline) {
    auto& in = Interp();
    const fs::path wheels = lumivex::test::MakeTempDir("wheels");
    // A minimal pure-Python wheel, and pip kept off the network, the user's
    // configuration and the cache.
    py::dict ns;
    ns["folder"] = wheels.string();
    ns["lumivex"] = py::module_::import("lumivex");
    py::exec(R"(
import os, zipfile
name, version = "starlight_demo", "1.2"
dist = "%s-%s.dist-info" % (name, version)
files = {name + "/__init__.py": "ANSWER = 42\n",
         dist + "/METADATA": "Metadata-Version: 2.1\nName: %s\nVersion: %s\n" % (name, version),
         dist + "/WHEEL": "Wheel-Version: 1.0\nGenerator: test\nRoot-Is-Purelib: true\nTag: py3-none-any\n"}
with zipfile.ZipFile(os.path.join(folder, "%s-%s-py3-none-any.whl" % (name, version)), "w") as z:
    for path, text in files.items():
        z.writestr(path, text)
    z.writestr(dist + "/RECORD", "".join(p + ",,\n" for p in files) + dist + "/RECORD,,\n")
os.environ.update(PIP_NO_INDEX="1", PIP_FIND_LINKS=folder, PIP_CONFIG_FILE=os.devnull, PIP_NO_CACHE_DIR="1")
)",
             ns);

    const auto install = [&](const std::u16string& name) {
        lumivex::OutputCapture capture;
        const bool ok = in.install(name);
        std::string text = capture.text();
        capture.restore();
        return std::make_pair(ok, text);
    };

    // Root is refused by the real query; the other cases run as a user.
    if (geteuid() == 0) {
        const auto [ok, text] = install(u"starlight_demo");
        EXPECT_FALSE(ok);
        EXPECT_NE(text.find("administrator"), std::string::npos);
        EXPECT_FALSE(fs::exists(UserSite() / "starlight_demo"));
    }
    in.setUserIdQuery([] { return 1000u; });

    {
        const auto [ok, text] = install(u"starlight_demo");
        EXPECT_TRUE(ok) << text;
        EXPECT_TRUE(fs::exists(UserSite() / "starlight_demo" / "__init__.py"));
        EXPECT_EQ(py::module_::import("starlight_demo").attr("ANSWER").cast<int>(), 42);
        py::exec("listed = dict(lumivex.module.installed())", ns, ns);
        EXPECT_EQ(ns["listed"].attr("get")("starlight-demo").cast<std::string>(), "1.2");
    }
    {
        // pip's standard output (the links it looks in) comes after the
        // call; its error messages on standard error do not.
        const auto [ok, text] = install(u"no_such_package_here");
        EXPECT_FALSE(ok);
        EXPECT_NE(text.find("Looking in links"), std::string::npos);
        EXPECT_EQ(text.find("ERROR"), std::string::npos);
    }
    {
        // As an option "--version" would print pip's version and succeed;
        // after "--" it is only a requirement pip refuses.
        const auto [ok, text] = install(u"--version");
        EXPECT_FALSE(ok);
        EXPECT_EQ(text.find("pip "), std::string::npos) << text;
    }
    EXPECT_FALSE(install(u"").first);
    in.setUserIdQuery({});
}

TEST(LoaderScopes, FilterMethods) {
    auto& in = Interp();
    std::vector<std::string> messages;
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        messages.push_back(text);
        return 1;
    });
    const fs::path dir = lumivex::test::MakeTempDir("filters");
    Write(dir / "filters.py", R"(import lumivex, numpy

@lumivex.filter_method
def b_filter(image):
    return lumivex.Image.fromarray(numpy.asarray(image.ToArray()) * 2)

@lumivex.filter_method
def a_filter(image):
    image.Swap(lumivex.Image.fromarray(numpy.full((2, 3), 9, dtype="float32")))
    return image

@lumivex.filter_method
def b_filter(image):
    return None

@lumivex.filter_method
def raising(image):
    raise ValueError("bad pixel")

@lumivex.filter_method
def nothing(image):
    return None

def plain(image):
    return image

@lumivex.composit_interface
class Mean:
    pass
)");
    const std::size_t depth = in.loaderContextDepth();
    in.exec("import numpy\nsource = lumivex.Image.fromarray(numpy.arange(6, dtype='float32').reshape(2, 3))");
    const auto source = py::handle(static_cast<PyObject*>(in.getLocalPtr("source"))).cast<std::shared_ptr<CZylImage>>();
    const auto pixels = [](const std::shared_ptr<CZylImage>& image) {
        return py::cast(image).attr("ToArray")().attr("ravel")().attr("tolist")().cast<std::vector<double>>();
    };
    const std::vector<double> original = {0, 1, 2, 3, 4, 5};

    lumivex::FilterMethodFunction kept;
    {
        auto scope = in.loadFilterMethod(dir / "filters.py");
        EXPECT_EQ(in.loaderContextDepth(), depth + 1);
        EXPECT_EQ(scope.names(), (std::vector<std::u16string>{u"a_filter", u"b_filter", u"nothing", u"raising"}));
        EXPECT_FALSE(scope.getFilterMethod(u"plain"));
        EXPECT_FALSE(scope.getFilterMethod(u"Mean"));

        // The first b_filter is kept: it doubles the copy.
        const auto doubled = scope.getFilterMethod(u"b_filter")(source, {});
        ASSERT_TRUE(doubled);
        EXPECT_NE(doubled.get(), source.get());
        EXPECT_EQ(pixels(doubled), (std::vector<double>{0, 2, 4, 6, 8, 10}));
        // A filter that changes its argument and returns it gives the
        // changed copy; the source stays as it was.
        const auto swapped = scope.getFilterMethod(u"a_filter")(source, {{u"ignored", 3}});
        ASSERT_TRUE(swapped);
        EXPECT_EQ(pixels(swapped), std::vector<double>(6, 9.0));
        EXPECT_EQ(pixels(source), original);

        EXPECT_FALSE(scope.getFilterMethod(u"nothing")(source, {}));
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(scope.getFilterMethod(u"raising")(source, {}));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Error occurred:\n", 0), 0u);
        EXPECT_NE(messages[0].find("ValueError: bad pixel"), std::string::npos);
        kept = scope.getFilterMethod(u"b_filter");

        auto composites = in.loadCompositInterface(dir / "filters.py");
        EXPECT_EQ(in.loaderContextDepth(), depth + 2);
        EXPECT_EQ(composites.names(), std::vector<std::u16string>{u"Mean"});
        ASSERT_TRUE(composites.getCompositInterface(u"Mean"));
        EXPECT_FALSE(composites.getCompositInterface(u"Mean")());
    }
    EXPECT_EQ(in.loaderContextDepth(), depth);
    // A function outlives its scope.
    ASSERT_TRUE(kept);
    EXPECT_EQ(pixels(kept(source, {})), (std::vector<double>{0, 2, 4, 6, 8, 10}));
    // Once the interpreter has ended, the function gives nothing and, going
    // away, releases nothing (a child process ends the interpreter). The
    // child starts afresh rather than as a fork of this process, whose other
    // threads (numpy's among them) may hold the allocator's locks at the
    // fork, which the child would then wait on for ever.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TheHost().interp.reset();
            bool empty = false;
            {
                auto function = std::move(kept);
                empty = !function(source, {});
            }
            std::_Exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);

    {
        auto missing = in.loadFilterMethod(dir / "missing.py");
        EXPECT_TRUE(missing.names().empty());
    }
    EXPECT_EQ(in.loaderContextDepth(), depth);

    // A script that fails while loading takes its context with it.
    Write(dir / "broken.py", "import lumivex\n@lumivex.filter_method\ndef f(i): return i\nraise RuntimeError('x')\n");
    EXPECT_THROW((void)in.loadFilterMethod(dir / "broken.py"), py::error_already_set);
    EXPECT_EQ(in.loaderContextDepth(), depth);

    // Without a context (the console) the decorators register nothing and
    // hand back what they got, even an object without a name.
    const auto [text, failed] =
        in.evaluate("(lumivex.filter_method(len) is len, lumivex.filter_method(3), lumivex.composit_interface(None))");
    EXPECT_FALSE(failed) << text;
    EXPECT_EQ(text, "(True, 3, None)");
    // During a load, an object without __name__ is refused.
    Write(dir / "nameless.py", "import lumivex\nlumivex.filter_method(3)\n");
    EXPECT_THROW((void)in.loadFilterMethod(dir / "nameless.py"), py::error_already_set);
    EXPECT_EQ(in.loaderContextDepth(), depth);
    lumivex::SetMessageHandler({});
}

TEST(Console, InputsAndPane) {
    auto& in = Interp();
    // The console works on the shared interpreter without owning it.
    lumivex::ConsoleModel console(std::shared_ptr<CInterpreter>(&in, [](CInterpreter*) {}));
    console.showHistory();
    EXPECT_EQ(console.pane(), in.history());

    // Every entry leaves the pane showing the whole history, so what a
    // statement prints appears with the statement itself.
    struct Row {
        std::u16string input;
        std::u16string tail;   // the pane's end
        std::u16string after;  // the input line afterwards
    };
    const std::vector<Row> rows = {
        {u"1+1", u">>> 1+1\n2\n", u""},
        {u"  x = 3\t", u">>> x = 3\n", u""},
        {u"x", u">>> x = 3\n>>> x\n3\n", u""},
        {u"print('hi')", u">>> print('hi')\nhi\n\n", u""},
        {u"1/0", u"ZeroDivisionError: division by zero\r\n\n", u"1/0"},
        {u"   ", u">>> \n", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(lumivex::FromU16(row.input).cast<std::string>());
        console.setInput(row.input);
        EXPECT_TRUE(console.enter());
        EXPECT_EQ(console.pane(), in.history());
        EXPECT_TRUE(console.pane().ends_with(row.tail));
        EXPECT_EQ(console.input(), row.after);
    }
    console.showHistory();
    EXPECT_NE(console.pane().find(u">>> print('hi')\nhi\n"), std::u16string::npos);
    EXPECT_TRUE(lumivex::ConsoleModel::escape());

    // Input while the interpreter runs, or without one, is ignored.
    int runs = 0;
    lumivex::ConsoleModel busy(lumivex::ConsoleModel::Engine{[] { return true; },
                                                             [&](const std::string&) {
                                                                 ++runs;
                                                                 return std::make_pair(std::string(), false);
                                                             },
                                                             [] { return std::u16string(u"h"); }});
    busy.setInput(u"1");
    EXPECT_FALSE(busy.enter());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(busy.pane(), u"");
    EXPECT_EQ(busy.input(), u"1");
    lumivex::ConsoleModel none(std::shared_ptr<CInterpreter>{});
    none.showHistory();
    EXPECT_FALSE(none.enter());
}
