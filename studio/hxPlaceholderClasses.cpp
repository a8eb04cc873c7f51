#include "studio/hxPlaceholderWidget.h"
#include "studio/hxWidgetClasses.h"

hxWidget* hxCreateBitmapWidget(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateTextLabel(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateEditWidget(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateCheckBox(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateSlider(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateListWidget(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateParticleSource(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateRope(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
hxWidget* hxCreateSinus(const hxCreateInfo& info) { return hxCreatePlaceholder(info); }
