#pragma once
// The creators of the ten widget classes, registered by hxRegisterWidgetClasses in this
// order. Classes not built yet are served by hxPlaceholderWidget (hxPlaceholderClasses.cpp:
// one line per class, replaced by the class's own creator when it arrives).
#include "studio/hxWidget.h"

hxWidget* hxCreateScreen(const hxCreateInfo& info);
hxWidget* hxCreateBitmapWidget(const hxCreateInfo& info);
hxWidget* hxCreateTextLabel(const hxCreateInfo& info);
hxWidget* hxCreateEditWidget(const hxCreateInfo& info);
hxWidget* hxCreateCheckBox(const hxCreateInfo& info);
hxWidget* hxCreateSlider(const hxCreateInfo& info);
hxWidget* hxCreateListWidget(const hxCreateInfo& info);
hxWidget* hxCreateParticleSource(const hxCreateInfo& info);
hxWidget* hxCreateRope(const hxCreateInfo& info);
hxWidget* hxCreateSinus(const hxCreateInfo& info);

// A widget over hxWidgetEx<Fw::Widget> that reports its registered class name and keeps
// every property text and raw data block it is given, in the order first set, so that
// layouts naming a class not built yet load and save unchanged. It applies the common
// properties (position, size, z-order, visibility, layer) to the framework widget.
hxWidget* hxCreatePlaceholder(const hxCreateInfo& info);
