/*
 * Runs a particle source whose particles are never moved step by step: Emit stores random birth
 * values, and Look computes place, colour, size and spin from a particle's age alone. Emit's clock
 * marks the time up to which births have been made, and prevX/prevY keep the source position of
 * the last emission. Prewarm replays RemoveExpired and Emit over the past 13 seconds, so that a
 * source appears already running.
 */
#include "studio/hxParticleSim.h"

#include "platform/Random.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cmath>

namespace {

float Unit()
{
    // Maps a draw of 0..32767 onto 0..1, both ends included.
    return float(platform::Rand()) / 32767.0f;
}

} // namespace

void hxParticleSim::RemoveExpired(double t)
{
    for (size_t i = 0; i < particles.size(); ++i) {
        const hxParticle& p = particles[i];
        if (t > p.birthTime + p.lifetime) {
            // The last particle fills the gap, so removal is cheap but the order is not kept.
            particles[i] = particles.back();
            particles.pop_back();
        }
    }
}

void hxParticleSim::Emit(double t)
{
    if (!started) {
        clock = t;
        started = true;
    }
    const float rate = params.birthSpeed;
    // The clock still advances while the rate is zero, so no births are owed when it rises later.
    if (!(rate > 0)) {
        clock = t;
        return;
    }
    // A source that was not drawn for a while bursts no more than one lifetime's worth.
    const double lag = params.tMax / std::min(rate, 1.0f);
    // With tMax 2, a rate of 5 allows 2 s of backlog and a rate of 0.5 allows 4 s.
    if (t - clock > lag)
        clock = t - lag;
    countdown -= t - clock;
    if (countdown > 0) {
        clock = t;
        return;
    }
    countdown = 0;
    // A hugely negative prevX means that there is no earlier position yet; the source then starts
    // without a trail.
    if (prevX < -1e9f) {
        prevX = float(params.sourceX);
        prevY = float(params.sourceY);
    }
    const double elapsed = t - clock;
    const double interval = 1.0 / rate;
    // The share of the elapsed time that one birth covers. For 0.25 s at rate 10 it is 0.4: two
    // births at f 0 and 0.4, and the remaining 0.05 s stays in clock for the next call.
    const double step = 1.0 / (elapsed * rate);
    const float dx = float(params.sourceX) - prevX;
    const float dy = float(params.sourceY) - prevY;
    double f = 0;
    while (t - clock > interval) {
        if (particles.size() >= kMaxParticles) {
            // Full: the births due now are dropped rather than owed.
            clock = t;
            break;
        }
        const float theta = float(platform::Rand()) * 0.00019175345f;
        const float c = std::cos(theta), s = std::sin(theta);
        float r = float(params.sourceR);
        // sourceInsideR is the width of the ring, not its inner radius: 50 and 20 give radii
        // 30..50.
        if (params.sourceInsideR > 0 && params.sourceR >= params.sourceInsideR)
            r = float(params.sourceR) - float(params.sourceInsideR) * Unit();
        hxParticle p;
        p.birthX = hxToInt(r * c);
        p.birthY = hxToInt(r * s);
        // Linked particles store only their offset; Look adds the current source position, so they
        // follow the source.
        if (!params.linked) {
            // Spreads the births along the path since the last emission, so a fast source leaves
            // no clumps.
            if (params.continuous) {
                p.birthX = hxToInt(float(p.birthX) + float(f) * dx + prevX);
                p.birthY = hxToInt(float(p.birthY) + float(f) * dy + prevY);
            } else {
                p.birthX = hxToInt(double(p.birthX) + params.sourceX);
                p.birthY = hxToInt(double(p.birthY) + params.sourceY);
            }
        }
        p.dirX = c;
        p.dirY = s;
        p.speed = params.velocityMin + (params.velocityMax - params.velocityMin) * Unit();
        p.spin = params.angularMin + (params.angularMax - params.angularMin) * Unit();
        p.accel = params.accelMin + (params.accelMax - params.accelMin) * Unit();
        // The time the birth was due, not t, so that particles made in one call differ in age.
        p.birthTime = clock + interval;
        p.lifetime = params.tMin + (params.tMax - params.tMin) * Unit();
        particles.push_back(p);
        clock += interval;
        f += step;
    }
    prevX = float(params.sourceX);
    prevY = float(params.sourceY);
}

void hxParticleSim::Prewarm(double now)
{
    for (int k = 130; k >= 0; --k) {
        const double t = now - k * 0.1;
        RemoveExpired(t);
        Emit(t);
    }
}

bool hxParticleSim::Look(const hxParticle& p, double now, const std::array<Fw::Color, 4>& keys,
                         hxParticleLook* out) const
{
    const float tau = float(now - p.birthTime);
    if (tau < 0)
        return false;
    // Degrees to radians; angle 0 pulls toward larger y, 90 toward smaller x.
    const float a = params.gravityAngle * 0.017453292f;
    const float gx = -params.gravity * std::sin(a), gy = params.gravity * std::cos(a);
    const float h = tau * tau * 0.5f;
    const float d = p.speed * tau + p.accel * h;
    out->x = float(p.birthX) + p.dirX * d + gx * h;
    out->y = float(p.birthY) - p.dirY * d + gy * h;
    if (params.linked) {
        out->x += float(params.sourceX);
        out->y += float(params.sourceY);
    }
    // A lifetime of 0 shows the particle as at the end of its life.
    const float q = p.lifetime != 0 ? tau / p.lifetime * 4.0f : 4.0f;
    // The four keys fall at 0, 1/4, 1/2 and 3/4 of the life, and the last one holds to the end.
    // Age 0.75 of 2 gives q 1.5, halfway between keys 1 and 2.
    if (!(q < 3)) {
        out->color = keys[3];
    } else {
        // Negative lifetimes leave q below 0: such a particle shows the first key.
        const int k = hxClampInt(std::floor(q), 0, 2);
        const float w = std::clamp(q - float(k), 0.0f, 1.0f);
        const Fw::Color& c0 = keys[size_t(k)];
        const Fw::Color& c1 = keys[size_t(k + 1)];
        out->color = Fw::Color(hxToInt(float(c0.red) * (1 - w) + float(c1.red) * w),
                               hxToInt(float(c0.green) * (1 - w) + float(c1.green) * w),
                               hxToInt(float(c0.blue) * (1 - w) + float(c1.blue) * w),
                               hxToInt((float(c0.alpha) * (1 - w) + float(c1.alpha) * w) * (1 - params.opaque)));
    }
    const float l = p.lifetime != 0 ? std::min(tau / p.lifetime, 1.0f) : 1.0f;
    // A middle size makes two ramps that meet at half life: 10, 30, 0 at l 0.75 gives 15.
    if (params.sizeMiddle > 0) {
        if (l <= 0.5f)
            out->size = hxToInt(float(params.sizeMin) + float(params.sizeMiddle - params.sizeMin) * l * 2);
        else
            out->size = hxToInt(float(params.sizeMiddle) + float(params.sizeMax - params.sizeMiddle) * (l - 0.5f) * 2);
    } else {
        out->size = hxToInt(float(params.sizeMin) + float(params.sizeMax - params.sizeMin) * l);
    }
    // spin counts turns per unit of time.
    out->spinDegrees = p.spin * tau * 360.0f;
    return true;
}
