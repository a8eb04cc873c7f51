#include "studio/hxPlaceholderWidget.h"
#include "studio/hxWidgetClasses.h"

