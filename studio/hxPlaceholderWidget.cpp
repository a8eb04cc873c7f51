/*
 * Accepts properties under any name, keeps their texts and gives them back, while the names every
 * widget shares also take effect on it. Its property table starts empty and grows as
 * SetPropertyTextByName meets new names, so an index depends on the order of arrival. m_names,
 * m_table and m_texts grow together, one element each per property. Raw data blocks are kept apart
 * by index.
 */
#include "studio/hxPlaceholderWidget.h"

#include "studio/hxWidgetClasses.h"

#include <cstring>

hxPlaceholderWidget::hxPlaceholderWidget(const hxCreateInfo& info) : hxWidgetEx<Fw::Widget>(nullptr, info)
{
    zOrder = 1;
}

void hxPlaceholderWidget::GetPropertyText(int i, std::string& out)
{
    if (i >= 0 && i < int(m_texts.size()))
        out = m_texts[size_t(i)];
}

void hxPlaceholderWidget::SetPropertyText(int i, const std::string& text, int flags)
{
    if (i < 0 || i >= int(m_texts.size()))
        return;
    // A copy, because the slot is overwritten in the same statement that reports the old text.
    const std::string old = m_texts[size_t(i)];
    m_texts[size_t(i)] = ReportTextChange(text, this, i, old, flags);
    // Chosen by name, since indexes differ from one placeholder to the next.
    const char* name = m_table[size_t(i)].name;
    if (std::strcmp(name, "Top") == 0)
        SetTop(hxParseFloat(text));
    else if (std::strcmp(name, "Left") == 0)
        SetLeft(hxParseFloat(text));
    else if (std::strcmp(name, "Width") == 0)
        SetWidth(hxParseInt(text));
    else if (std::strcmp(name, "Height") == 0)
        SetHeight(hxParseInt(text));
    else if (std::strcmp(name, "zOrder") == 0)
        SetZOrder(hxParseInt(text));
    else if (std::strcmp(name, "Visible") == 0)
        visible = hxParseInt(text) != 0;
    else if (std::strcmp(name, "IgnoreMouseClicks") == 0)
        mouseVisible = hxParseInt(text) == 0;
    else if (std::strcmp(name, "Layer") == 0)
        m_layer = hxParseInt(text);
    else if (std::strcmp(name, "OffsetTop") == 0)
        offsetY = hxParseFloat(text);
    else if (std::strcmp(name, "OffsetLeft") == 0)
        offsetX = hxParseFloat(text);
}

void hxPlaceholderWidget::SetPropertyTextByName(const char* name, const std::string& text, int flags)
{
    if (!name || !*name)
        return;
    int i = FindPropertyIndex(name);
    if (i < 0) {
        // The table stores a bare pointer to the name. A deque does not move its strings when it
        // grows at the end, so the earlier pointers stay good.
        m_names.emplace_back(name);
        m_table.push_back({m_names.back().c_str(), kPropText});
        m_texts.emplace_back();
        // Needed after every push_back, which may have moved the vector's storage.
        SetPropertyTable(m_table.data(), int(m_table.size()));
        i = int(m_table.size()) - 1;
    }
    SetPropertyText(i, text, flags);
}

std::string hxPlaceholderWidget::GetRawData(int i)
{
    return (i >= 0 && i < int(m_raw.size())) ? m_raw[size_t(i)] : std::string();
}

void hxPlaceholderWidget::SetRawData(int i, const std::string& text)
{
    if (i < 0 || i >= kMaxRawData)
        return;
    // Blocks may come in any order; gaps are filled with empty texts, so index 5 on an empty list
    // makes six.
    if (i >= int(m_raw.size()))
        m_raw.resize(size_t(i) + 1);
    m_raw[size_t(i)] = text;
}

hxWidget* hxCreatePlaceholder(const hxCreateInfo& info)
{
    return new hxPlaceholderWidget(info);
}
