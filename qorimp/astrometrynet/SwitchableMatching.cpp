/*
 * Presents two plate solvers as one and forwards each call to the one the stored setting selects.
 * Calculation parameters, retry angles and the catalogue go to both solvers, so these hold
 * whichever is used later. Image, start, stop and result calls go to the current solver alone. The
 * choice is worked out anew on each call and not cached, so the setting has to stay the same from
 * SetImage and Create through to Destroy for one solve to reach one solver.
 */
#include "qorimp/SwitchableMatching.h"

#include "qorimp/AstrometryNetMatching.h"
#include "qorimp/Trabek2Matching.h"
#include "qorreg/Registry.h"
#include "qorreg/StoredText.h"

#include <algorithm>
#include <cctype>
#include <optional>

// Both solvers exist from construction on, so Current never returns null and settings can be sent
// before a choice is made.
CSwitchableMatching::CSwitchableMatching()
    : CAstrometryInterface(AstrometryNet),
      astrometryNet(std::make_unique<CAstrometryNetMatching>()),
      trabek2(std::make_unique<CTrabek2Matching>()) {}

// The Trabek2 solver goes first (the members' reverse order).
CSwitchableMatching::~CSwitchableMatching() = default;

CAstrometryInterface::Method CSwitchableMatching::GetCurrentMethod() const {
    // The stored text as it is: an empty text is no default here.
    const std::optional<std::string> stored = lumivex::ReadStoredText("Astrometry", "Method");
    // With nothing stored the choice is trabek2. A stored text that is empty differs from that
    // name and so selects AstrometryNet below, if it is available.
    std::string method = stored ? *stored : "trabek2";
    // Availability overrides the setting: without astrometry.net the answer is Trabek2 whatever is
    // stored.
    if (!IsAstrometryNetAvailable()) return Trabek2;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Any text other than trabek2, in whatever case, selects AstrometryNet, a misspelt name
    // included.
    return method == "trabek2" ? Trabek2 : AstrometryNet;
}

bool CSwitchableMatching::IsAstrometryNet() const { return GetCurrentMethod() == AstrometryNet; }
bool CSwitchableMatching::IsTrabek2() const { return GetCurrentMethod() == Trabek2; }

// The pointer stays owned by this object; callers must not delete it.
CAstrometryInterface* CSwitchableMatching::Current() const {
    if (IsTrabek2()) return trabek2.get();
    return astrometryNet.get();
}

void CSwitchableMatching::SetCalcParam(int a1, int a2, double a3, int a4, int a5, int a6, double a7, int a8, int a9,
                                       double a10) {
    trabek2->SetCalcParam(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
    astrometryNet->SetCalcParam(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

void CSwitchableMatching::SetRetryAngle(double a, double b) {
    trabek2->SetRetryAngle(a, b);
    astrometryNet->SetRetryAngle(a, b);
}

// Both results are dropped, so the return value of 1 does not tell whether either solver accepted
// the path.
int CSwitchableMatching::SetCatalogStar(int kind, std::string path, int flag) {
    (void)trabek2->SetCatalogStar(kind, path, flag);
    (void)astrometryNet->SetCatalogStar(kind, path, flag);
    return 1;
}

int CSwitchableMatching::SetImage(CZylImage* p, int n, lumivex::msg::WindowHandle w) {
    return Current()->SetImage(p, n, w);
}
void CSwitchableMatching::SetImageParam(double a, double b, double c, double d) {
    Current()->SetImageParam(a, b, c, d);
}
int CSwitchableMatching::Create() { return Current()->Create(); }
int CSwitchableMatching::Start(lumivex::msg::WindowHandle w) { return Current()->Start(w); }
void CSwitchableMatching::Stop() { Current()->Stop(); }
int CSwitchableMatching::WaitForThread() { return Current()->WaitForThread(); }
void CSwitchableMatching::Destroy() { Current()->Destroy(); }
int CSwitchableMatching::IsCreated() { return Current()->IsCreated(); }
int CSwitchableMatching::IsBusy() { return Current()->IsBusy(); }
int CSwitchableMatching::IsMatched() const { return Current()->IsMatched(); }
int CSwitchableMatching::IsDummyMode() const { return Current()->IsDummyMode(); }
MatchingResult CSwitchableMatching::GetMatchingResult() const { return Current()->GetMatchingResult(); }
void CSwitchableMatching::GetPosition(double x, double y, double* a, double* d) { Current()->GetPosition(x, y, a, d); }
void CSwitchableMatching::SetLogFileName(const std::string& name) { Current()->SetLogFileName(name); }
