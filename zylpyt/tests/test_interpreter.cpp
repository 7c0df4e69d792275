// The interpreter host: search paths, running code with its captured output,
// the history and the namespaces. Python starts once per process, so every
// case shares one instance and leaves the state it relies on as it found it.
#include "zylpyt/Interpreter.h"
#include "zylpyt/OutputCapture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pybind11/embed.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace py = pybind11;
using lumivex::CInterpreter;

namespace {

PyObject* InitGood() {
    // The definition must outlive the module made from it, hence static. The -1 says that the
    // module keeps its state in globals.
    static PyModuleDef def{PyModuleDef_HEAD_INIT, "goodmod", nullptr, -1, nullptr};
    PyObject* m = PyModule_Create(&def);
    if (m) PyModule_AddIntConstant(m, "answer", 42);
    return m;
}

// A null return with an exception set is how an init function reports failure to the import
// machinery.
PyObject* InitBad() {
    PyErr_SetString(PyExc_RuntimeError, "bad module");
    return nullptr;
}

// The first call starts Python with both modules in its built-in table; later calls get the same
// instance. Cases therefore use name prefixes such as ev_ and ns_ to keep out of each other's way.
CInterpreter& Interp() {
    static CInterpreter interp({{"goodmod", &InitGood}, {"badmod", &InitBad}});
    return interp;
}

// This reads the live sys.path on every call, because the cases replace the list object itself.
std::vector<std::u16string> SysPath() {
    std::vector<std::u16string> out;
    for (const auto& item : py::module_::import("sys").attr("path")) out.push_back(lumivex::ToU16(item));
    return out;
}

std::u16string U16(const std::string& s) { return lumivex::Utf8ToU16(s); }

}  // namespace

TEST(Interpreter, SearchPathsAndUserSite) {
    auto& in = Interp();
    EXPECT_FALSE(in.isBusy());
    ASSERT_FALSE(SysPath().empty());
    EXPECT_EQ(SysPath()[0], u"");
    const auto before = SysPath();

    const auto base = lumivex::test::TempRoot() / "user base" / "Python";
    in.setupEmbeddedLibraries();
    in.setSite(base);
    const auto site = base / "python311" / "site-packages";
    EXPECT_TRUE(std::filesystem::is_directory(site));
    const std::u16string prefix = lumivex::ToU16(py::module_::import("sys").attr("exec_prefix"));
    // The empty entry must stay first, followed by the user site and then the four embedded
    // library paths.
    const std::vector<std::u16string> front = {u"",
                                               site.u16string(),
                                               prefix + u"/python/DLLs",
                                               prefix + u"/python/Lib",
                                               prefix + u"/python/Lib/site-packages",
                                               prefix + u"/python/Lib/site-packages/pip.zip"};
    auto after = SysPath();
    // Five entries are new, since the empty one was there before. With 4 entries at the start
    // there are 9 now: index 0 is the old empty one, 1 to 5 are new, and 6 to 8 are the old
    // entries 1 to 3.
    ASSERT_EQ(after.size(), before.size() + 5);
    EXPECT_EQ(std::vector<std::u16string>(after.begin(), after.begin() + 6), front);
    EXPECT_EQ(std::vector<std::u16string>(after.begin() + 6, after.end()),
              std::vector<std::u16string>(before.begin() + 1, before.end()));
    py::module_ siteModule = py::module_::import("site");
    EXPECT_EQ(lumivex::ToU16(siteModule.attr("USER_BASE")), base.u16string());
    EXPECT_EQ(lumivex::ToU16(siteModule.attr("USER_SITE")), site.u16string());

    // An existing site folder is left as it is.
    { std::ofstream(site / "keep.pth") << "x\n"; }
    in.setSite(base);
    EXPECT_TRUE(std::filesystem::exists(site / "keep.pth"));
    // The list is rebuilt from the snapshot, so that the added folders do not affect imports in
    // later cases.
    py::list restored;
    for (const auto& p : before) restored.append(lumivex::FromU16(p));
    py::module_::import("sys").attr("path") = restored;
}

TEST(Interpreter, AddPaths) {
    auto& in = Interp();
    py::module_ sys = py::module_::import("sys");
    // A copy, so that changes made in place to the original list cannot reach it.
    const py::list saved = sys.attr("path").attr("copy")();
    struct Row {
        std::vector<std::u16string> start, added, expected;
    };
    // New entries go in as a block behind the first one and keep their order: a, b, c added to p0
    // to p4 land at index 1 to 3. An empty list simply takes them from index 0. The last row
    // covers names outside ASCII, one of them a surrogate pair in UTF-16.
    const std::vector<Row> rows = {
        {{}, {u"a", u"b"}, {u"a", u"b"}},
        {{u"p0"}, {u"a"}, {u"p0", u"a"}},
        {{u"p0", u"p1", u"p2", u"p3", u"p4"},
         {u"a", u"b", u"c"},
         {u"p0", u"a", u"b", u"c", u"p1", u"p2", u"p3", u"p4"}},
        {{u"p0", u"p1"}, {}, {u"p0", u"p1"}},
        {{}, {u"\u65e5\u672c", u"\U0001F600"}, {u"\u65e5\u672c", u"\U0001F600"}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        py::list start;
        for (const auto& p : rows[i].start) start.append(lumivex::FromU16(p));
        sys.attr("path") = start;
        in.addPaths(rows[i].added);
        EXPECT_EQ(SysPath(), rows[i].expected) << "row " << i;
    }
    // Single additions follow the same rule: z goes into the empty list, then y lands at index 1,
    // behind it.
    sys.attr("path") = py::list();
    in.addPath(u"z");
    in.addPath(u"y");
    EXPECT_EQ(SysPath(), (std::vector<std::u16string>{u"z", u"y"}));
    sys.attr("path") = saved;
}

TEST(Interpreter, EvaluateTextsAndHistory) {
    auto& in = Interp();
    const std::string tb = "Traceback (most recent call last):\r\n";
    struct Row {
        std::string source, text;
        bool failed;
        std::string history;  // what the call adds
    };
    const std::string zero = tb + "  File \"<string>\", line 2, in <module>\r\nZeroDivisionError: division by zero\r\n";
    const std::string name = tb +
                             "  File \"<string>\", line 2, in <module>\r\n"
                             "  File \"<string>\", line 3, in ev_f\r\n"
                             "NameError: name 'ev_x' is not defined\r\n";
    // A syntax error has no traceback header and no entry lines, only this one line.
    const std::string syntax = "SyntaxError: invalid syntax (<string>, line 2)\r\n";
    const std::string value = tb + "  File \"<string>\", line 3, in <module>\r\nValueError: two\r\n";
    // The rows run in order and build on each other: ev_x and ev_f are set by earlier rows. The
    // history gets the prompt and source, then printed output, then the value or error, with a
    // newline after each part. print('a') writes "a\n" itself, so the history shows "a\n\n".
    // Printed output is not part of the returned text, and None gives no text at all.
    const std::vector<Row> rows = {
        {"1+1", "2", false, ">>> 1+1\n2\n"},
        {"ev_x = 5", "", false, ">>> ev_x = 5\n"},
        {"ev_x", "5", false, ">>> ev_x\n5\n"},
        {"print('a')", "", false, ">>> print('a')\na\n\n"},
        {"None", "", false, ">>> None\n"},
        {"'\xe6\x97\xa5\xe6\x9c\xac'", "'\xe6\x97\xa5\xe6\x9c\xac'", false,
         ">>> '\xe6\x97\xa5\xe6\x9c\xac'\n'\xe6\x97\xa5\xe6\x9c\xac'\n"},
        {"1/0", zero, true, ">>> 1/0\n" + zero + "\n"},
        {"def ev_f():\n    return ev_x", "", false, ">>> def ev_f():\n    return ev_x\n"},
        {"ev_f()", name, true, ">>> ev_f()\n" + name + "\n"},
        {"1 +", syntax, true, ">>> 1 +\n" + syntax + "\n"},
        {"print('one')\nraise ValueError('two')", value, true,
         ">>> print('one')\nraise ValueError('two')\none\n\n" + value + "\n"},
        // An expression that prints and raises runs once.
        {"ev_runs = []", "", false, ">>> ev_runs = []\n"},
        {"print('p') or ev_runs.append(1) or 1/0", zero, true,
         ">>> print('p') or ev_runs.append(1) or 1/0\np\n\n" + zero + "\n"},
        {"len(ev_runs)", "1", false, ">>> len(ev_runs)\n1\n"},
        {"import sys; sys.stderr.write('e\\n')", "", false, ">>> import sys; sys.stderr.write('e\\n')\ne\n\n"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::u16string before = in.history();
        const auto [text, failed] = in.evaluate(rows[i].source);
        EXPECT_EQ(text, rows[i].text) << "row " << i;
        EXPECT_EQ(failed, rows[i].failed) << "row " << i;
        // The history only grows, so cutting off its former length leaves what this call added.
        EXPECT_EQ(in.history().substr(before.size()), U16(rows[i].history)) << "row " << i;
        EXPECT_FALSE(in.isBusy()) << "row " << i;
        // A Python error left pending would surface in some later, unrelated call.
        EXPECT_EQ(PyErr_Occurred(), nullptr) << "row " << i;
    }
    // The streams are back after a failing run.
    in.exec("import sys\nev_restored = sys.stdout is sys.__stdout__ and sys.stderr is sys.__stderr__");
    // True is a single object in Python, so comparing pointers is enough.
    EXPECT_EQ(in.getLocalPtr("ev_restored"), Py_True);
}

TEST(Interpreter, ErrorTextMatchesPythonTraceback) {
    // Python's own traceback rendering is the oracle for the entry lines and
    // the last line.
    auto& in = Interp();
    // The console's names live in its local namespace, which a function's
    // body does not see: the helper imports what it needs itself.
    in.exec(
        "def ev_render(src):\n"
        "    import traceback\n"
        "    try:\n"
        "        exec(compile('# -*- coding: utf-8 -*-\\n' + src, '<string>', 'exec'), {})\n"
        "    except BaseException as e:\n"
        "        lines = traceback.format_exception(e)\n"
        "        return ''.join(l for l in lines if not l.startswith('    ')).replace('\\n', '\\r\\n')\n"
        "ev_oracle = []\n"
        "for ev_s in ('1/0', 'def g():\\n    return {}[1]\\ng()', 'raise OSError(2, \"gone\")'):\n"
        "    ev_oracle.append(ev_render(ev_s))\n");
    // These must match the Python tuple above in content and order, as oracle[i] is compared with
    // the result for sources[i].
    const std::vector<std::string> sources = {"1/0", "def g():\n    return {}[1]\ng()", "raise OSError(2, \"gone\")"};
    py::list oracle = py::reinterpret_borrow<py::list>(py::handle(static_cast<PyObject*>(in.getLocalPtr("ev_oracle"))));
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto [text, failed] = in.evaluate(sources[i]);
        EXPECT_TRUE(failed);
        // The first entry is the oracle's own function.
        std::string expected = oracle[i].cast<std::string>();
        const auto cut = expected.find("  File \"<string>\"");
        ASSERT_NE(cut, std::string::npos);
        expected = "Traceback (most recent call last):\r\n" + expected.substr(expected.find("\r\n", cut) + 2);
        EXPECT_EQ(text, expected) << sources[i];
    }
}

TEST(Interpreter, Namespaces) {
    // The name is bound in the console's local namespace, which is a separate dictionary from the
    // globals.
    auto& in = Interp();
    (void)in.evaluate("ns_x = 5");
    const auto locals = in.getLocals();
    const auto globals = in.getGlobals();
    EXPECT_NE(std::find(locals.begin(), locals.end(), "ns_x"), locals.end());
    EXPECT_EQ(std::find(globals.begin(), globals.end(), "ns_x"), globals.end());
    EXPECT_NE(std::find(globals.begin(), globals.end(), "__builtins__"), globals.end());
    // The text lookups answer an unbound name with an empty string, whereas getLocalPtr below
    // throws a KeyError. ns_x counts as unbound among the globals.
    EXPECT_EQ(in.getGlobal("ns_unbound"), "");
    EXPECT_EQ(in.getLocal("ns_unbound"), "");
    EXPECT_EQ(in.getGlobal("ns_x"), "");
    // The console's own rendering of dir(5) is the oracle.
    EXPECT_EQ(in.getLocal("ns_x"), in.evaluate("dir(5)").first);
    EXPECT_EQ(in.getGlobal("__builtins__"), in.evaluate("dir(__builtins__)").first);
    EXPECT_EQ(PyLong_AsLong(static_cast<PyObject*>(in.getLocalPtr("ns_x"))), 5);
    try {
        (void)in.getLocalPtr("ns_unbound");
        ADD_FAILURE() << "no exception";
    } catch (py::error_already_set& e) {
        EXPECT_TRUE(e.matches(PyExc_KeyError));
    }
}

TEST(Interpreter, ExecFailureAndImports) {
    auto& in = Interp();
    // Unlike evaluate, which returns a flag and the error text, exec lets the Python error out as
    // an exception. The checks after it make sure that the instance is idle and usable again.
    EXPECT_THROW(in.exec("raise ValueError('v')"), py::error_already_set);
    EXPECT_FALSE(in.isBusy());
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    in.exec("ex_y = 3");
    EXPECT_EQ(in.evaluate("ex_y").first, "3");

    // A failed import is reported as false and must leave no error pending.
    EXPECT_FALSE(in.importModule("no_such_module_of_lumivex"));
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    EXPECT_TRUE(in.importModule("json.decoder"));
    // A failing built-in module does not stop the others.
    EXPECT_TRUE(in.importModule("goodmod"));
    EXPECT_FALSE(in.importModule("badmod"));
    // The statement binds goodmod in the console's namespace, which the expression in the next
    // check relies on.
    EXPECT_EQ(in.evaluate("import goodmod; goodmod.answer").second, false);
    EXPECT_EQ(in.evaluate("goodmod.answer").first, "42");
    const auto bad = in.evaluate("import badmod");
    EXPECT_TRUE(bad.second);
    // Only the last line of the error is checked, as the lines before it depend on the import
    // machinery.
    EXPECT_NE(bad.first.find("RuntimeError: bad module\r\n"), std::string::npos) << bad.first;
}

TEST(Interpreter, SecondInstanceRefused) {
    // The shared instance must exist first; otherwise the construction below would be the first
    // one and succeed.
    auto& in = Interp();
    EXPECT_THROW(CInterpreter({{"othermod", &InitGood}}), std::runtime_error);
    // The refused construction must neither disturb the running interpreter nor leave its module
    // table behind.
    EXPECT_EQ(in.evaluate("1+2").first, "3");
    EXPECT_FALSE(in.importModule("othermod"));
}

TEST(Interpreter, SplitCapture) {
    (void)Interp();
    py::module_ sys = py::module_::import("sys");
    py::object out = sys.attr("stdout");
    {
        lumivex::SplitOutputCapture capture;
        py::print("to out");
        sys.attr("stderr").attr("write")("to err");
        // print adds a newline and a bare write does not, hence the difference between the two
        // texts. Reading the output again as UTF-16 shows that a read does not use it up.
        EXPECT_EQ(capture.text(), "to out\n");
        EXPECT_EQ(capture.errorText(), "to err");
        EXPECT_EQ(capture.wtext(), u"to out\n");
        capture.restore();
    }
    // Identity is checked, not equality: the very object that was there before must be back.
    EXPECT_TRUE(py::object(sys.attr("stdout")).is(out));
    {
        // No restore() here, so it is the destructor at the end of the block that has to put the
        // streams back.
        lumivex::OutputCapture capture;
        py::print("x");
    }
    EXPECT_TRUE(py::object(sys.attr("stdout")).is(out));
}
