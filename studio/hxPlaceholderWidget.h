#pragma once
// Stand-in for a widget class that is not built yet (see hxWidgetClasses.h).
#include <deque>
#include <string>
#include <vector>

#include "studio/hxWidgetEx.h"

class hxPlaceholderWidget : public hxWidgetEx<Fw::Widget> {
public:
    // Raw data blocks beyond this number are ignored.
    static constexpr int kMaxRawData = 4096;

    explicit hxPlaceholderWidget(const hxCreateInfo& info);

    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;
    void SetPropertyTextByName(const char* name, const std::string& text, int flags) override;
    int GetRawDataCount() override { return int(m_raw.size()); }
    std::string GetRawData(int i) override;
    void SetRawData(int i, const std::string& text) override;
    int GetLayer() override { return m_layer; }

private:
    std::deque<std::string> m_names;
    std::vector<hxPropertyInfo> m_table;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_raw;
};
