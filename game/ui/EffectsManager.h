#pragma once
// Player of the fixed particle effects (least form).
class TEffectsManager {
public:
    void StopAll() { ++stopCount; }
    int stopCount = 0; // how often StopAll ran
};
