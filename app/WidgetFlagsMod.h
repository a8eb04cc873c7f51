#pragma once

namespace Fw {

// Walk flag bits handed down the update, draw and hit-test walks.
enum WidgetFlags : int {
    kWidgetFlagUpdate = 1,
    kWidgetFlagInvalidateOnUpdate = 2,
    kWidgetFlagDraw = 4,
    kWidgetFlagClip = 8,
    kWidgetFlagMouse = 16,
    kWidgetFlagFocus = 32,
    kWidgetFlagsDefault = kWidgetFlagUpdate | kWidgetFlagDraw | kWidgetFlagClip | kWidgetFlagMouse | kWidgetFlagFocus,
};

// A change to a flag word: (word | add) & ~remove.
struct WidgetFlagsMod {
    int addFlags = 0;
    int removeFlags = 0;

    constexpr int Apply(int flags) const { return (flags | addFlags) & ~removeFlags; }
    constexpr bool operator==(const WidgetFlagsMod&) const = default;
};

} // namespace Fw
