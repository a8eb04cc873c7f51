#pragma once
// The button of the message dialogs: a frame image stretched over the whole button
// (tiled corners, edges and centre), a pressed offset and a label offset. Without a
// frame image it draws as a plain button.
#include "app/ButtonWidget.h"

namespace Fw {

class DialogButton : public ButtonWidget {
public:
    DialogButton(int id, ButtonListener* listener);

    void Draw(Graphics& g) override;

    // ---- fields after the button's, in order ----
    Image* componentImage = nullptr;
    int translateX = 1;
    int translateY = 1;
    int textOffsetX = 0;
    int textOffsetY = 0;
};

} // namespace Fw
