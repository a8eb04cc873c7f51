#pragma once
// State of the window procedure that lives outside the application object.
namespace Fw {

class AppBase;

// Starts the screen-saver input filter afresh for the application's first window.
void ResetScreenSaverFilter(const AppBase* owner);

} // namespace Fw
