#pragma once
// Player of the five fixed particle effects: a small layout centred on a point, its
// animation played once, the widgets hidden again at its end.
class TiXmlNode;
struct hxCallbackArgs;

class TEffectsManager {
public:
    static constexpr int kEffectCount = 5;

    void Preload();
    void PlayEffect(int index, int x, int y, int zOrder, int layer);
    void OnEffectAnimationEnd(hxCallbackArgs* args);
    // Freezes the five animations; the widgets keep their visibility.
    void StopAll();
    void Save(TiXmlNode* parent) const;
    void Load(TiXmlNode* parent);

    static const char* LayoutFile(int index);
    static const char* AnimationFile(int index);

    int stopCount = 0; // how often StopAll ran (diagnostics)

private:
    void HideEffect(int index);
};
