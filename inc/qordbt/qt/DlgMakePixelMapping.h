// "ピクセルマッピング解析": the frames of one size listed, analysed pixel by
// pixel, plotted as median against standard deviation; a box dragged over
// the graph lists its pixels in the pixel check dialog, whose checked pixels
// become the defects that the pixel-mapping file holds. The analysis can be
// saved to and loaded from a CSV file.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/PixelMapAnalysis.h"
#include "qordbt/PixelSeries.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <string>

class CListTarget;
class CListTargetModel;
class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace lumivex::bt {

class CPixelMapGraphStatic;

// "ピクセルマッピング解析・ピクセルチェック".
class QORDBT_EXPORT CDlgMakePixelMappingPixel : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 12003;
    enum : int {
        kLblCount = 2301,
        kLstPixel = 2302,
        kBtnCheckAll = 2303,
        kBtnUncheckAll = 2304,
        kLblStats = 2307,
        kBtnSeries = 2308
    };

    explicit CDlgMakePixelMappingPixel(QWidget* parent = nullptr);
    ~CDlgMakePixelMappingPixel() override;

    PixelSeriesModel& Model() noexcept { return model_; }
    void SetTargetList(CListTargetModel* list) noexcept { targets_ = list; }

    void OnSelchangeLstPixel();
    void OnBtnCheckAll(bool on);
    void DrawTimeSeries();
    void OnOK() override;
    QString CountText() const;
    QString StatisticsText() const;

protected:
    bool OnInitDialog() override;

private:
    class SeriesView;
    void UpdateCheckCount();

    PixelSeriesModel model_;
    CListTargetModel* targets_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* stats_ = nullptr;
    SeriesView* series_ = nullptr;
};

class QORDBT_EXPORT CDlgMakePixelMapping : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11013;
    static constexpr const char* kSection = "Dialog\\MakePixelMapping";
    enum : int {
        kLblCount = 2201,
        kLstTarget = 2202,
        kBtnDel = 2204,
        kBtnAdd = 2205,
        kBtnAddFile = 2206,
        kLblCamera = 2209,
        kLblPixels = 2211,
        kBtnAnalyse = 2212,
        kPrgBar = 2213,
        kBtnSaveCsv = 2214,
        kBtnLoadCsv = 2215,
        kBtnSaveMap = 2216,
        kGraph = 2218,
        kChkLog = 2219,
        kSldScale = 2221,
    };

    explicit CDlgMakePixelMapping(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgMakePixelMapping() override;

    CListTarget* TargetList() const noexcept { return list_; }
    PixelMapAnalysis& Analysis() noexcept { return analysis_; }
    CPixelMapGraphStatic* Graph() const noexcept { return graph_; }

    // The button actions (also the tests' entry points).
    void OnMakePixelMapping();
    // False when not written: aborted, or with a box that names the file
    // and why (an earlier file of that name kept as it was).
    bool SaveAnalysis(const std::string& path);
    bool LoadAnalysis(const std::string& path);
    // `askOptions` 1 asks the FITS save options first (the button does).
    bool SaveMap(const std::string& path, int askOptions = 1);
    void DrawGraph();
    // The records inside the graph's selection, offered in the pixel check
    // dialog; `run` shows it (the tests answer it themselves).
    void PickUpPixel(const std::function<int(CDlgMakePixelMappingPixel&)>& run = {});
    void UpdateStatus();
    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    template <class F>
    void Busy(QPushButton* button, F&& operation);
    void UpdateCameraName();
    std::string CameraText();
    void OnBtnAddFile();
    void OnBtnDel();
    void OnBtnAdd();

    std::shared_ptr<CVmManager> manager_;
    PixelMapAnalysis analysis_;
    CListTarget* list_ = nullptr;
    CListTarget* removed_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* camera_ = nullptr;
    QLabel* pixels_ = nullptr;
    QPushButton *del_ = nullptr, *add_ = nullptr, *addFile_ = nullptr, *analyse_ = nullptr;
    QPushButton *saveCsv_ = nullptr, *loadCsv_ = nullptr, *saveMap_ = nullptr, *close_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CPixelMapGraphStatic* graph_ = nullptr;
    QCheckBox* log_ = nullptr;
    QSlider* scale_ = nullptr;
    QTimer* redraw_ = nullptr;
    bool drawing_ = false;
};

}  // namespace lumivex::bt
