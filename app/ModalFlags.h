#pragma once
#include "app/WidgetFlagsMod.h"

namespace Fw {

// The flag words carried down a walk: one for the widgets at and above the base modal
// widget, one for those below it. Once the walk reaches the base modal widget every
// later widget (above it in drawing order) uses the first word.
struct ModalFlags {
    int overFlags = kWidgetFlagsDefault;
    int underFlags = kWidgetFlagsDefault;
    bool isOver = true;

    int GetFlags() const { return isOver ? overFlags : underFlags; }
};

// Applies a node's modifier to both words and puts them back when the node is left.
class AutoModalFlags {
public:
    AutoModalFlags(ModalFlags& flags, const WidgetFlagsMod& mod)
        : m_flags(flags), m_over(flags.overFlags), m_under(flags.underFlags)
    {
        flags.overFlags = mod.Apply(flags.overFlags);
        flags.underFlags = mod.Apply(flags.underFlags);
    }
    ~AutoModalFlags()
    {
        m_flags.overFlags = m_over;
        m_flags.underFlags = m_under;
    }
    AutoModalFlags(const AutoModalFlags&) = delete;
    AutoModalFlags& operator=(const AutoModalFlags&) = delete;

private:
    ModalFlags& m_flags;
    int m_over;
    int m_under;
};

} // namespace Fw
