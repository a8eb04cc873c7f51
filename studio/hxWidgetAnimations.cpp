#include "studio/hxWidgetAnimations.h"

namespace hxWidgetAnimations {

void PlayHover(const std::string&, int, int) {}
void StopHover(const std::string&, int) {}
void Release(const std::string&) {}

} // namespace hxWidgetAnimations
