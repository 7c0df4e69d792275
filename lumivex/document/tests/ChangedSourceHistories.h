// Saved histories whose files, reopened, hold a row that runs again before a
// source that has changed since: three frames, each given a step, stacked and
// then given a step, the stack saved (one frame rewritten since); that stack
// reopened, given a step and saved under a new name (the stack's file
// rewritten since, its row a saved file's); and a file given a step and then
// a calculation with a second file, saved (the second file rewritten since).
// Pixel (x, y) of a frame is x + 100 y plus its offset; "minus" takes the
// second image from the first. And a calculation whose second file goes
// after the save: a file given two steps, then less a second file.
#pragma once

#include "DocTestSupport.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace doctest {

class ChangedSourceFixture : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        lumivex::ImageProcParameterSet none;
        Manager::Instance().add_binary(
            "minus", none,
            [](CZylImage* d, CZylImage* a, CZylImage* b, const lumivex::ImageParameters&,
               lumivex::ImageProcExecuteContext*) {
                for (int y = 0; y < d->GetHeight(); ++y)
                    for (int x = 0; x < d->GetWidth(); ++x)
                        d->SetPixelGrayRaw(x, y, a->GetPixelGrayRaw(x, y, 0) - b->GetPixelGrayRaw(x, y, 0), 0);
                return R::Success;
            },
            Manager::EditMode::Editable);
    }

    // A saved file and its rows: `runs` a row that runs again, `changed` the
    // row whose start fails or is refused because of the changed source.
    struct Saved {
        const char* what;
        fs::path file;
        std::function<std::size_t(const lumivex::ImageProcFlow&)> runs, changed;
    };

    // The row that opens `path` (a step's or a saved file's); the flow's size
    // when there is none.
    static std::size_t OpenRow(const lumivex::ImageProcFlow& flow, const fs::path& path) {
        for (std::size_t i = 0; i < flow.size(); ++i) {
            const auto node = flow.get_node_at(i);
            const auto open = node ? node->asOpenImageNode() : nullptr;
            if (open && open->input_file() == path) return i;
        }
        return flow.size();
    }
    static std::size_t NamedRow(const lumivex::ImageProcFlow& flow, const std::string& name) {
        for (std::size_t i = 0; i < flow.size(); ++i)
            if (flow.at(i).first == lumivex::ImageProcFlow::ItemType::HistoryNode && flow.at(i).second->name() == name)
                return i;
        return flow.size();
    }

    std::shared_ptr<CZylImage> Step(const std::shared_ptr<CZylImage>& source, double k) {
        auto result = std::shared_ptr<CZylImage>(source->CloneWithoutImage());
        EXPECT_EQ(
            lumivex::execute_unary("plus", result.get(), source.get(), lumivex::ImageParameters().set("k", k), nullptr),
            R::Success);
        return result;
    }

    // The stack: frames 0, 10 and 20 each plus 1, summed, plus 7.
    fs::path SaveStack(const std::string& name) {
        std::vector<std::shared_ptr<CLumivexDoc>> frames;
        for (int i = 0; i < 3; ++i) {
            frames.push_back(
                list.OpenDocumentFile(Root(name + "-frame" + std::to_string(i) + ".fits", 10.f * i).string()));
            if (!frames.back()) return {};
            Plus(*frames.back(), 1.0);
        }
        const fs::path path = folder / (name + ".fits");
        auto sum = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) sum->SetPixelGrayRaw(x, y, 3.f * float(x + 100 * y) + 33.f, 0);
        sum->SetDefaultLevel();
        lumivex::StackHistoryCommitter stack(sum.get(), "additive_stack", {}, nullptr);
        for (const auto& frame : frames) stack.add(frame->m_pImage.get(), {});
        stack.commit();
        EXPECT_EQ(CFits::Write(Step(sum, 7.0).get(), path, 0), FitsResult::kOk);
        for (const auto& frame : frames) frame->OnCloseDocument();
        return path;
    }

    std::vector<Saved> SaveHistories() {
        std::vector<Saved> out;
        const fs::path stacked = SaveStack("stack");
        // The last frame's rows come first.
        const fs::path frame2 = folder / "stack-frame2.fits", frame1 = folder / "stack-frame1.fits";
        out.push_back({"a stack over a rewritten frame", stacked,
                       [frame2](const lumivex::ImageProcFlow& f) { return OpenRow(f, frame2); },
                       [frame1](const lumivex::ImageProcFlow& f) { return OpenRow(f, frame1); }});

        // Another stack's file is the saved file's row of the next one.
        const fs::path inner = SaveStack("inner"), inner0 = folder / "inner-frame0.fits";
        const fs::path adjusted = folder / "adjusted.fits";
        if (auto doc = list.OpenDocumentFile(inner.string())) {
            Plus(*doc, 5.0);
            EXPECT_EQ(CFits::Write(doc->m_pImage.get(), adjusted, 0), FitsResult::kOk);
            doc->OnCloseDocument();
        }
        out.push_back({"a step after a rewritten stack's file", adjusted,
                       [inner0](const lumivex::ImageProcFlow& f) { return OpenRow(f, inner0); },
                       [inner](const lumivex::ImageProcFlow& f) { return OpenRow(f, inner); }});

        const fs::path second = Root("second.fits", 2.f), difference = folder / "difference.fits";
        (void)SaveDifference(Root("first.fits"), second, {3.0}, difference);
        out.push_back({"a calculation with a rewritten second file", difference,
                       [](const lumivex::ImageProcFlow& f) { return NamedRow(f, "plus"); },
                       [](const lumivex::ImageProcFlow& f) { return NamedRow(f, "minus"); }});

        // The sources rewritten after every file was saved.
        WriteFloatFits(manager, frame1, 50.f);
        WriteFloatFits(manager, inner, 60.f);
        WriteFloatFits(manager, second, 30.f);
        return out;
    }

    // "calculated.fits": "calc-first.fits" (offset 0) plus 3, plus 5, less
    // "calc-second.fits" (offset 2), so 6 at every pixel. The second file
    // stays; the caller takes it away.
    fs::path SaveCalculation() {
        const fs::path second = Root("calc-second.fits", 2.f), saved = folder / "calculated.fits";
        return SaveDifference(Root("calc-first.fits"), second, {3.0, 5.0}, saved) ? saved : fs::path();
    }

    // `saved`: the file `first` opened and given a plus of each of `adds`,
    // less the file `second`, written as FITS; false when one would not open.
    bool SaveDifference(const fs::path& first, const fs::path& second, std::initializer_list<double> adds,
                        const fs::path& saved) {
        auto doc = list.OpenDocumentFile(first.string());
        auto other = list.OpenDocumentFile(second.string());
        if (!doc || !other) return false;
        for (const double add : adds) Plus(*doc, add);
        auto result = std::shared_ptr<CZylImage>(doc->m_pImage->CloneWithoutImage());
        EXPECT_EQ(
            lumivex::execute_binary("minus", result.get(), doc->m_pImage.get(), other->m_pImage.get(), {}, nullptr),
            R::Success);
        EXPECT_EQ(CFits::Write(result.get(), saved, 0), FitsResult::kOk);
        doc->OnCloseDocument();
        other->OnCloseDocument();
        return true;
    }

    static std::vector<float> Pixels(const CZylImage& image) {
        std::vector<float> out;
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
        return out;
    }
    // The flow's items by kind and node.
    static std::vector<std::string> Items(const CLumivexDoc& doc) {
        std::vector<std::string> out;
        const auto flow = doc.GetFlow();
        for (std::size_t i = 0; flow && i < flow->size(); ++i) {
            const auto node = flow->get_node_at(i);
            out.push_back(std::to_string(int(flow->at(i).first)) + (node ? node->uuid() : "-"));
        }
        return out;
    }
};

}  // namespace doctest
