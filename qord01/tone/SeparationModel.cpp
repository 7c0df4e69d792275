/*
 * Splits a colour image into three new one-plane documents, either red, green and blue or cyan,
 * magenta and yellow. Propose makes the titles from the document's title, Refused lists those that
 * cannot be used, and Separate creates and fills the documents in the order of the titles.
 */
#include "qord01/SeparationModel.h"

#include "qordcm/QorDoc.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qordcm/LumivexDocInterface.h"

#include <strings.h>

namespace lumivex::dlg {

void SeparationModel::Propose(const std::string& documentTitle) {
    static const char* const rgbSuffix[] = {"_r", "_g", "_b"};
    static const char* const cmySuffix[] = {"_c", "_m", "_y"};
    for (std::size_t i = 0; i < 3; ++i)
        titles[i] = CQorDoc::MakeTitle(documentTitle, rgb ? rgbSuffix[i] : cmySuffix[i], "fts");
}

// An empty result means the titles are accepted. Besides clashes with existing titles, the three
// are compared with each other without regard to case, so Scan_R and scan_r count as the same.
std::string SeparationModel::Refused() const {
    std::string list;
    for (const std::string& t : titles)
        if (!CQorDoc::IsUniqueTitle(t)) list += t + "\n";
    auto same = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; };
    if (same(titles[0], titles[1])) list += titles[0] + "\n";
    if (same(titles[1], titles[2])) list += titles[1] + "\n";
    if (same(titles[0], titles[2])) list += titles[0] + "\n";
    return list;
}

std::string SeparationModel::RefusalText(const std::string& list) {
    return "指定されたタイトルのウィンドウがすで存在します。\n" + list;
}

bool SeparationModel::Separate(CZylImage& target, const std::shared_ptr<CVmManager>& manager, int progress) const {
    const int width = target.GetWidth(), height = target.GetHeight();
    using Ch = CImgSeparation::SelectChannel;
    // Row 0 is CMY and row 1 is RGB, in the order of the suffixes in Propose, so that a title fits
    // its channel.
    const Ch channels[2][3] = {{Ch::CYAN, Ch::MAGENTA, Ch::YELLOW}, {Ch::RED, Ch::GREEN, Ch::BLUE}};
    for (std::size_t i = 0; i < 3; ++i) {
        CLumivexDocInterface* doc = nullptr;
        std::shared_ptr<CZylImage> image;
        const auto& mgr = i == 0 ? target.VmManager() : manager;
        // A failure ends the loop at once; documents made for earlier channels stay open.
        if (!CQorDoc::MakeNewDocument(mgr, DataTypeReal32, width, height, 1, QORDOC_IMAGEREAD_NORMAL, titles[i], &doc,
                                      image, 0) ||
            !doc || !image)
            return false;
        {
            // The inner block ends the loan of the image before the document starts its edit flow
            // and redraws its views.
            lumivex::LentImage<CImgSeparation> lent(*image);
            lent->Do(lent.Arg(&target), channels[rgb ? 1 : 0][i], progress);
        }
        doc->BeginFlowEdit(doc->GetImage());
        doc->UpdateAllViews(0);
        image->SetOrgFileName(titles[i]);
    }
    return true;
}

}  // namespace lumivex::dlg
