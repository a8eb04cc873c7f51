#pragma once
// A hint interface that records where a scene's hints go, for scenes that hint through the
// interface they are bound to.
#include "game/ui/HintManager.h"

#include <string>
#include <utility>
#include <vector>

namespace gvtest {

class HintRecorder : public THintInterface {
public:
    void SetHintMaker(THintMakerInterface*) override {}
    void InitWidgets() override {}
    void ShowText(const std::string&) override {}
    void HintToWidgetName(const std::string& name) override { widgets.push_back(name); }
    void HintToWidget(hxWidget*) override { widgets.push_back("(widget)"); }
    void HintToPoint(int x, int y, int) override { points.emplace_back(x, y); }
    void SecondHintToWidgetName(const std::string& name) override { secondWidgets.push_back(name); }
    void SecondHintToWidget(hxWidget*) override {}
    void SecondHintToPoint(int, int, int) override {}
    void PlayNicelyEffectOnWidgetName(const std::string&) override {}
    void PlayNicelyEffectOnWidget(hxWidget*) override {}
    void PlayNicelyEffectAt(int, int, int) override {}
    void PlayFoundEffectAt(int, int, int) override {}
    void Update() override {}
    void ResetTimer() override {}

    void Clear()
    {
        widgets.clear();
        points.clear();
        secondWidgets.clear();
    }
    // The one widget hinted at, "" when none (or more than one).
    std::string Widget() const { return widgets.size() == 1 ? widgets.front() : std::string(); }

    std::vector<std::string> widgets;
    std::vector<std::string> secondWidgets;
    std::vector<std::pair<int, int>> points;
};

} // namespace gvtest
