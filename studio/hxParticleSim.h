#pragma once
// The particle simulation of a particle source, apart from the widget: emission at a
// steady rate with a lag limit, removal of expired particles, and the state of one
// particle at a given time. Times are game seconds.
#include "graphics/Color.h"

#include <array>
#include <cstddef>
#include <vector>

// What a layout or animation can ask of one source, far above any effect a 1024 x 768
// screen shows: births per second ("ParticleBirthSpeed"), lifetimes in seconds of either
// sign ("t_min", "t_max"), particle sizes in pixels of either sign ("size_min",
// "size_middle", "size_max"), particles alive at once, tile frames ("TileAnimFramesCount").
constexpr float kMaxParticleBirthSpeed = 1000.0f;
constexpr float kMaxParticleLifetime = 600.0f;
constexpr int kMaxParticleSize = 4096;
constexpr size_t kMaxParticles = 10000;
constexpr int kMaxTileFrames = 4096;

struct hxParticle {
    int birthX = 0;
    int birthY = 0;
    float dirX = 1; // cos of the direction
    float dirY = 0; // sin of the direction
    float speed = 0;
    float spin = 0; // turns per second
    float accel = 0;
    double birthTime = 0;
    float lifetime = 0;
};

struct hxParticleParams {
    float velocityMin = 0, velocityMax = 0;
    int sizeMin = 0, sizeMiddle = 0, sizeMax = 0;
    float accelMin = 0, accelMax = 0;
    float gravity = 0;
    float gravityAngle = 0; // degrees; 0 pulls straight down
    float tMin = 0, tMax = 1.0f;
    float angularMin = 0, angularMax = 0;
    int sourceX = 0, sourceY = 0, sourceR = 0, sourceInsideR = 0;
    float birthSpeed = 10.0f;
    bool linked = false;
    bool continuous = false;
    float opaque = 0;
    std::array<Fw::Color, 4> colors = {Fw::Color::White, Fw::Color::White, Fw::Color::White, Fw::Color::White};
};

// Where and how one particle shows at a time.
struct hxParticleLook {
    float x = 0, y = 0; // layout coordinates
    Fw::Color color;
    int size = 0;
    float spinDegrees = 0;
};

class hxParticleSim {
public:
    hxParticleParams params;
    std::vector<hxParticle> particles;
    double clock = 0;
    bool started = false;      // a game time of 0 is a time like any other
    double countdown = 0;      // start delay still to run
    float prevX = -1e10f, prevY = -1e10f;

    void RemoveExpired(double t);
    void Emit(double t);
    // FillScreen: 131 steps of 0.1 s up to now.
    void Prewarm(double now);
    // keys: the four colour keys already multiplied by AnimColor.
    bool Look(const hxParticle& p, double now, const std::array<Fw::Color, 4>& keys, hxParticleLook* out) const;
};
